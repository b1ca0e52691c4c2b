#!/usr/bin/env bash
# The launcher of a fresh deployment under Xvfb: its title screen, the message for a missing
# program, Escape leaving it open, and Enter starting the directory program and ending the
# launcher, which writes its settings file back.
set -euo pipefail
. "$(dirname "$0")/lib/desktop.bash"
build=$1
source=$2
work=$(mktemp -d /tmp/kavrel-launcher-XXXXXX)
deploy=$work/deploy
xvfb=""
launcher=""
fail() { echo "FAIL: $*"; exit 1; }

# The directory programs this test caused to start, found by their executable's path.
directory_pids() {
  local p
  for p in /proc/[0-9]*; do
    [ "$p/exe" -ef "$deploy/Project/kavrel" ] 2>/dev/null && echo "${p#/proc/}"
  done
  return 0
}
finish() {
  [ -n "$launcher" ] && kill "$launcher" 2>/dev/null || true
  # A start requested just before may still be on its way.
  sleep 0.5
  # It writes its settings on the way out: let it end before its folder goes.
  for pid in $(directory_pids); do end_program "$pid" 5 || true; done
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND"' ERR

"$source/scripts/deploy.sh" "$build" "$deploy"
[ -x "$deploy/start" ] || fail "start is not at the deployment's root"
[ -x "$deploy/Project/kavrel" ] || fail "the directory program is not in Project/"
[ "$(cat "$deploy/start.ini")" = $'[Main]\r' ] || fail "start.ini is not the bare header"

start_display

caption="Справочник формулировок. ТАЛВЕР"
start_launcher() {
  "$deploy/start" >"$work/start.log" 2>&1 &
  launcher=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$caption\$" | head -1)
  [ -n "$window" ] || fail "the launcher's window did not appear"
  xdotool windowfocus --sync "$window"
}

# A deployment whose product program is missing: the message, and the launcher stays.
cp "$deploy/Project/Global.ini" "$work/Global.ini"
sed -i 's/^Program=[^\r]*/Program=absent/' "$deploy/Project/Global.ini"
grep -q '^Program=absent' "$deploy/Project/Global.ini" || fail "Global.ini has no Program line"
start_launcher
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 477 ] || fail "the window is $WIDTH wide, not as wide as its picture"
[ "$HEIGHT" -gt 219 ] || fail "the window is $HEIGHT high: picture and band do not fit"
xdotool key Return
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Информация$' | head -1)
[ -n "$box" ] || fail "no message for the missing program"
xdotool windowfocus --sync "$box" key Return
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '^Информация$' >/dev/null 2>&1 || break
  sleep 0.1
done
kill -0 "$launcher" 2>/dev/null || fail "the launcher ended after the message"
kill "$launcher"
wait "$launcher" 2>/dev/null || true
launcher=""

# The deployment as laid out: Escape leaves the launcher open, Enter starts the directory.
cp "$work/Global.ini" "$deploy/Project/Global.ini"
start_launcher
xdotool key Escape
sleep 1
kill -0 "$launcher" 2>/dev/null || fail "Escape closed the launcher"
xdotool key Return
ended "$launcher" 10 || fail "the launcher is still open after Enter"
wait "$launcher" || fail "the launcher ended with an error: $(cat "$work/start.log")"
launcher=""
# The directory program either still runs or has already ended and written its settings back.
started=""
for _ in $(seq 100); do
  if [ -n "$(directory_pids)" ] || grep -q FontSize "$deploy/Project/kavrel.ini"; then
    started=yes
    break
  fi
  sleep 0.1
done
[ -n "$started" ] || fail "Enter did not start the directory program"
grep -q 'FontSize=10' "$deploy/start.ini" || fail "the launcher did not write start.ini back"
for pid in $(directory_pids); do
  end_program "$pid" 5 || fail "the started directory program did not end on SIGTERM"
done
echo "launcher shown, missing program reported, directory started"
