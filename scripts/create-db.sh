#!/usr/bin/env bash
# Creates a directory database from the project's DDL script, optionally with demo content.
# Usage: create-db.sh DATABASE_FILE [CONTENT.sql]
# An existing file is never touched. The scripts are those of the checkout's deploy/DB, or, where
# a package installed this file among them, those beside it; it needs no rights beyond the
# user's own, so that the installed program makes each user's database on their first start.
set -euo pipefail
db=$1
content=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lock-folder.sh"
scripts=$here/../deploy/DB
[ -e "$scripts/directory.sql" ] || scripts=$here
if [ -e "$db" ]; then
  echo "create-db: $db exists, left as it is" >&2
  exit 0
fi
mkdir -p "$(dirname "$db")"
use_own_lock_folder create-db || exit 1
quoted=${db//\'/\'\'}
{
  echo "SET NAMES UTF8;"
  echo "CREATE DATABASE '$quoted' DEFAULT CHARACTER SET UTF8;"
  cat "$scripts/directory.sql" "$scripts/changes.sql"
  echo "COMMIT;"
  printf 'SET TERM ^ ;\n%s\n^\nSET TERM ; ^\nCOMMIT;\n' "$(cat "$scripts/events.sql")"
  cat "$scripts/changes_grants.sql"
  echo "COMMIT;"
  if [ -n "$content" ]; then cat "$content"; fi
} | isql-fb -q -b -e >/dev/null || { rm -f "$db"; echo "create-db: failed for $db" >&2; exit 1; }
