#!/usr/bin/env bash
# The directory program run by an ordinary user on a deployment that root laid out (the run
# command under sudo): the deployment belongs to the user who called sudo, who browses and adds a
# record. On a deployment left to root, the same user is told why the file cannot be opened, and
# the program ends with an error code.
set -euo pipefail
. "$(dirname "$0")/lib/desktop.bash"
build=$1
source=$2
user=nobody
uid=$(id -u "$user")
gid=$(id -g "$user")
begin_check user

[ "$(id -u)" -eq 0 ] || skip "only root can start a program as another user"
chmod 755 "$work"
mkdir -m 700 "$work/home" && chown "$uid:$gid" "$work/home"
start_display

# As the user: no groups of root's, no lock folder of root's, a home of its own. Each of these
# replaces itself by the next, so that the started program keeps the process id.
as_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups
  env -u FIREBIRD_LOCK HOME="$work/home" XDG_RUNTIME_DIR="$work/home")

# The run command under sudo: the deployment is the user's.
deploy=$work/mine
SUDO_USER=$user "$source/scripts/deploy.sh" "$build" "$deploy"
others=$(find "$deploy" ! -user "$user" | head -3)
[ -z "$others" ] || fail "not the user's: $others"
"${as_user[@]}" "$deploy/Project/kavrel" >"$work/kavrel.log" 2>&1 &
program=$!
await_window
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 200)) $((Y + HEIGHT - 80))
xdotool windowfocus --sync "$window"
sleep 0.3
# A new record: a new Id from the generator and a row written as the user.
xdotool key Insert
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Реквизиты: ' | head -1 || true)
[ -n "$dialog" ] || fail "the record dialog did not appear: $(cat "$work/kavrel.log")"
xdotool windowfocus --sync "$dialog"
sleep 0.3
printf '%s' "Запись пользователя" | xclip -selection clipboard
xdotool key ctrl+a ctrl+v Return
sleep 1
xdotool windowfocus --sync "$window" key ctrl+w
ended "$program" 10 || fail "Ctrl+W did not end the program"
wait "$program" || fail "the program ended with an error: $(cat "$work/kavrel.log")"
program=""
grep -q '^FontSize=10' "$deploy/Project/kavrel.ini" || fail "the settings were not written back"
stored=$(echo "SELECT 'N=' || COUNT(*) FROM directory WHERE title = 'Запись пользователя';" |
  FIREBIRD_LOCK=${FIREBIRD_LOCK:-/tmp/kavrel-firebird-0} isql-fb -q -ch UTF8 "$deploy/Project/DB/DB.fdb" | tr -d ' ')
grep -qx 'N=1' <<<"$stored" || fail "the user's record is not stored: $stored $(cat "$work/kavrel.log")"

# A deployment left to root: the database file cannot be read, or read but not written.
deploy=$work/root
"$source/scripts/deploy.sh" "$build" "$deploy"
chmod -R o+rX "$deploy"
for mode in 600:"Нет права на чтение файла базы данных." \
  644:"Нет права на запись в файл базы данных."; do
  chmod "${mode%%:*}" "$deploy/Project/DB/DB.fdb"
  "${as_user[@]}" "$deploy/Project/kavrel" >"$work/kavrel.log" 2>&1 &
  program=$!
  box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Error$' | head -1 || true)
  [ -n "$box" ] || fail "no message for a file of mode ${mode%%:*}: $(cat "$work/kavrel.log")"
  xdotool windowfocus --sync "$box" key Return
  ended "$program" 10 || fail "the program did not end after the message"
  code=0
  wait "$program" || code=$?
  program=""
  [ "$code" != 0 ] || fail "a failed start ended with code 0"
  grep -qF "${mode#*:}" "$work/kavrel.log" ||
    fail "mode ${mode%%:*}: the message does not name the cause: $(cat "$work/kavrel.log")"
done
echo "run as the user on a deployment of theirs; told why a deployment of root's cannot be opened"
