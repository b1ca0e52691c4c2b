#!/usr/bin/env bash
# Lays out a deployment folder from a build: the programs are always replaced; the database,
# the settings files, Global.ini and the help pages are put in place only when missing.
# Usage: deploy.sh BUILD_DIR DEPLOY_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
deploy=$2
cmake --install "$build" --prefix "$deploy" >/dev/null

# Content a user may change: copied only where it is missing.
copy_missing() { # source target
  local source=$1 target=$2
  if [ -d "$source" ]; then
    mkdir -p "$target"
    (cd "$source" && find . -type f) | while read -r f; do
      copy_missing "$source/$f" "$target/$f"
    done
  elif [ ! -e "$target" ]; then
    mkdir -p "$(dirname "$target")"
    cp "$source" "$target"
  fi
}
copy_missing "$root/deploy/Global.ini" "$deploy/Project/Global.ini"
copy_missing "$root/deploy/Help" "$deploy/Project/Help"
# Settings files with only the header of section "Main", so that display settings persist.
for ini in "$deploy/start.ini" "$deploy/Project/kavrel.ini"; do
  [ -e "$ini" ] || printf '[Main]\r\n' > "$ini"
done
if [ ! -e "$deploy/Project/DB/DB.fdb" ]; then
  "$root/scripts/create-db.sh" "$deploy/Project/DB/DB.fdb" "$root/deploy/DB/demo.sql"
fi
