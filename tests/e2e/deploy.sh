#!/usr/bin/env bash
# The deployment step of the run command: lays out a fresh deployment with the demo database,
# and on a second run replaces the programs but keeps everything a user may have changed.
set -euo pipefail
build=$1
source=$2
deploy=$(mktemp -d /tmp/kavrel-deploy-XXXXXX)
trap 'rm -rf "$deploy"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$source/scripts/deploy.sh" "$build" "$deploy"
for f in start start.ini Project/kavrel Project/kavrel.ini Project/Global.ini Project/DB/DB.fdb; do
  [ -e "$deploy/$f" ] || fail "$f missing"
done
[ "$(cat "$deploy/Project/kavrel.ini")" = $'[Main]\r' ] || fail "kavrel.ini is not the bare header"

count() {
  echo "SELECT 'N=' || COUNT(*) FROM directory;" |
    FIREBIRD_LOCK=${FIREBIRD_LOCK:-/tmp/kavrel-firebird-$(id -u)} isql-fb -q "$deploy/Project/DB/DB.fdb" |
    sed -n 's/.*N=\([0-9]*\).*/\1/p'
}
demo=$(count)
[ "$demo" -gt 10 ] || fail "the demo content is missing ($demo records)"

# What a user changed survives a second run; the program is replaced.
echo "DELETE FROM directory WHERE kind = 0; COMMIT;" |
  FIREBIRD_LOCK=${FIREBIRD_LOCK:-/tmp/kavrel-firebird-$(id -u)} isql-fb -q "$deploy/Project/DB/DB.fdb"
kept=$(count)
printf '[Main]\r\nFontSize=12\r\n' > "$deploy/Project/kavrel.ini"
echo "changed" > "$deploy/Project/Global.ini"
echo "old" > "$deploy/Project/kavrel"
"$source/scripts/deploy.sh" "$build" "$deploy"
[ "$(count)" = "$kept" ] || fail "the database was replaced"
grep -q FontSize=12 "$deploy/Project/kavrel.ini" || fail "the settings file was replaced"
[ "$(cat "$deploy/Project/Global.ini")" = changed ] || fail "Global.ini was replaced"
cmp -s "$build/Project/kavrel" "$deploy/Project/kavrel" || fail "the program was not replaced"
echo "deployment laid out and kept"
