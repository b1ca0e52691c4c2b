#!/usr/bin/env bash
# The installed directory program of a fresh deployment under Xvfb: its window appears with the
# demo content and settles in the bottom-right corner, is worked with the keyboard (folders,
# copying a title, creating and correcting a record), and Ctrl+W ends the program, which writes
# its settings file back; the record is in the database afterwards.
set -euo pipefail
. "$(dirname "$0")/lib/desktop.bash"
build=$1
source=$2
begin_check directory
deploy_on_display

start_program() {
  "$deploy/Project/kavrel" >"$work/kavrel.log" 2>&1 &
  program=$!
  await_window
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
# The design is 545 x 466; it grows only as wide as the main toolbar's buttons need.
[ "$WIDTH" -ge 545 ] && [ "$WIDTH" -le 620 ] && [ "$HEIGHT" = 466 ] ||
  fail "the window is $WIDTH x $HEIGHT, not 545 (up to 620 for the toolbar) x 466"

# Into the first folder of the demo content and back out, then copy the focused title.
focus_window
xdotool key Return
sleep 0.3
xdotool key BackSpace
sleep 0.3
xdotool key ctrl+c
[ "$(clipboard)" = "Цели и задачи курса" ] || fail "the clipboard holds '$(clipboard)' after Ctrl+C"

# A new record by the keyboard alone: Insert, the title, Enter; then F2 to correct it.
answer_dialog() { # text
  local dialog
  dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Реквизиты: ' | head -1)
  [ -n "$dialog" ] || fail "the record dialog did not appear"
  xdotool windowfocus --sync "$dialog"
  sleep 0.3
  # Cyrillic typed key by key through a remapped keyboard loses letters under load: the text
  # arrives through the clipboard, as a pasting user's would.
  printf '%s' "$1" | xclip -selection clipboard
  xdotool key ctrl+a ctrl+v
  xdotool key Return
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^Реквизиты: ' >/dev/null 2>&1 || break
    sleep 0.1
  done
  sleep 0.3
}
xdotool key Insert
answer_dialog "Новая формулировка"
xdotool key F2
answer_dialog "Исправленная формулировка"
xdotool key ctrl+c
[ "$(clipboard)" = "Исправленная формулировка" ] ||
  fail "the corrected record is not focused: the clipboard holds '$(clipboard)'"
xdotool key ctrl+w
ended "$program" 10 || fail "Ctrl+W did not end the program"
wait "$program" || fail "the program ended with an error: $(cat "$work/kavrel.log")"
program=""
ini=$(tr -d '\r' <"$deploy/Project/kavrel.ini")
for line in FontSize=10 DirectoryWordWrap=0 ShowButtonCaptions=1; do
  grep -qx "$line" <<<"$ini" || fail "kavrel.ini lacks $line after the end: $ini"
done
grep -q '^IsFirstStart=' <<<"$ini" || fail "kavrel.ini lacks IsFirstStart: $ini"

# What was done is in the database once the program has ended.
stored=$(echo "SELECT 'T=' || COUNT(*) FROM directory WHERE title = 'Исправленная формулировка' AND id_parent = 0 AND kind = 0; SELECT 'N=' || COUNT(*) FROM directory WHERE title = 'Новая формулировка';" |
  isql-fb -q -ch UTF8 "$deploy/Project/DB/DB.fdb" | tr -d ' ')
grep -qx 'T=1' <<<"$stored" && grep -qx 'N=0' <<<"$stored" || fail "the database holds: $stored"
echo "directory window shown in the corner, worked by keys, settings written back"
