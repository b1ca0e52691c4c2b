#!/usr/bin/env bash
# The installed directory program of a fresh deployment under Xvfb: its window appears with the
# demo content and settles in the bottom-right corner, is worked with the keyboard, and Ctrl+W
# ends the program, which writes its settings file back.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d /tmp/kavrel-directory-XXXXXX)
deploy=$work/deploy
xvfb=""
program=""
fail() {
  echo "FAIL: $*"
  exit 1
}
finish() {
  # The database engine catches the ordinary end signal: a program left behind is killed.
  [ -n "$program" ] && kill -9 "$program" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

"$source/scripts/deploy.sh" "$build" "$deploy"
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-/tmp/kavrel-firebird-$(id -u)}

# A display of our own.
for n in $(seq 50 99); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 && break
  kill "$xvfb" 2>/dev/null || true
  xvfb=""
done
[ -n "$xvfb" ] || fail "no display"

caption="ТАЛВЕР-ГЕМ: Справочник формулировок"
start_program() {
  "$deploy/Project/kavrel" >"$work/kavrel.log" 2>&1 &
  program=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$caption\$" | head -1)
  [ -n "$window" ] || fail "the directory window did not appear: $(cat "$work/kavrel.log")"
}
# Keys go to the window under the pointer on a display without a window manager: the pointer
# rests on the list's empty lower part, where no row hint covers it.
focus_window() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + 200)) $((Y + HEIGHT - 80))
  xdotool windowfocus --sync "$window"
  sleep 0.3
}
ended() { # pid seconds
  local _
  for _ in $(seq $(($2 * 10))); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

start_program
# Shown centred, then moved to the bottom-right corner of the screen.
settled=""
for _ in $(seq 50); do
  eval "$(xdotool getwindowgeometry --shell "$window")"
  if [ $((X + WIDTH)) = 1280 ] && [ $((Y + HEIGHT)) = 1024 ]; then
    settled=yes
    break
  fi
  sleep 0.1
done
[ -n "$settled" ] || fail "the window is at $X,$Y ($WIDTH x $HEIGHT), not in the corner"
[ "$WIDTH" = 545 ] && [ "$HEIGHT" = 466 ] || fail "the window is $WIDTH x $HEIGHT, not 545 x 466"

# Into the first folder of the demo content and back out.
focus_window
xdotool key Return
sleep 0.3
xdotool key BackSpace
sleep 0.3
xdotool key ctrl+w
ended "$program" 10 || fail "Ctrl+W did not end the program"
wait "$program" || fail "the program ended with an error: $(cat "$work/kavrel.log")"
program=""
ini=$(tr -d '\r' <"$deploy/Project/kavrel.ini")
for line in FontSize=10 DirectoryWordWrap=0 ShowButtonCaptions=1; do
  grep -qx "$line" <<<"$ini" || fail "kavrel.ini lacks $line after the end: $ini"
done
grep -q '^IsFirstStart=' <<<"$ini" || fail "kavrel.ini lacks IsFirstStart: $ini"
echo "directory window shown in the corner, worked by keys, settings written back"
