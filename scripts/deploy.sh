#!/usr/bin/env bash
# Lays out a deployment folder from a build: the programs are always replaced; the database,
# the settings files, Global.ini and the help pages are put in place only when missing. Run
# under sudo, it hands the deployment to the user who called sudo (SUDO_USER).
# Usage: deploy.sh BUILD_DIR DEPLOY_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lock-folder.sh"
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
db="$deploy/Project/DB/DB.fdb"
if [ ! -e "$db" ]; then
  "$root/scripts/create-db.sh" "$db" "$root/deploy/DB/demo.sql"
else
  # A database made before everyone was granted the directory gets the grants now; one that
  # another program has open keeps what it has.
  use_own_lock_folder deploy || exit 1
  { grep '^GRANT ' "$root/deploy/DB/directory.sql"; echo "COMMIT;"; } |
    isql-fb -q -b "$db" >/dev/null 2>&1 || echo "deploy: the grants could not be renewed in $db" >&2
fi
# Under sudo the deployment belongs to the user who called it, who runs the program on it.
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  chown -R "$SUDO_USER:$(id -gn "$SUDO_USER")" "$deploy"
fi
