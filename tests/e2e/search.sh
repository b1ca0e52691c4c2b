#!/usr/bin/env bash
# Finding a wording anywhere in the directory of a fresh deployment under Xvfb: Ctrl+F, words
# typed into the search field, Ctrl+C copies the found record's title and leaves the results
# shown, Enter opens the record's folder with the record focused, and Escape goes back to the row
# the user was on. A screenshot of the results stays in $KAVREL_SHOTS when that is set.
set -euo pipefail
. "$(dirname "$0")/lib/desktop.bash"
build=$1
source=$2
begin_check search
deploy_on_display

await_clipboard() { # text
  local _
  for _ in $(seq 30); do
    [ "$(xclip -selection clipboard -o 2>/dev/null || true)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "the clipboard holds '$(xclip -selection clipboard -o 2>/dev/null || true)', not '$1'"
}

# The first-start user guide would cover the results.
printf '[Main]\r\nIsFirstStart=0\r\n' >"$deploy/Project/kavrel.ini"
"$deploy/Project/kavrel" >"$work/kavrel.log" 2>&1 &
program=$!
await_window
sleep 0.5
focus_window

# Cyrillic arrives through a second keyboard group, so that no letter is lost to remapping.
setxkbmap -layout us,ru
xdotool key ctrl+f
sleep 0.3
xdotool type --delay 60 "учащихся"
sleep 1
if [ -n "${KAVREL_SHOTS:-}" ]; then
  mkdir -p "$KAVREL_SHOTS"
  import -window "$window" "$KAVREL_SHOTS/search-results.png"
fi
xdotool key ctrl+a
xdotool type --delay 60 "умение анализ"
sleep 1
found="Развивать умение анализировать, сравнивать, обобщать и делать выводы."
xdotool key ctrl+c
await_clipboard "$found"

# Enter: the folder that holds the record, with the record focused.
xdotool key Return
sleep 0.5
printf 'x' | xclip -selection clipboard
xdotool key ctrl+c
await_clipboard "$found"
# The parent entry is the first row of that folder: Enter on it leads up to "Цели и задачи курса".
xdotool key Home Return
sleep 0.5
printf 'x' | xclip -selection clipboard
xdotool key ctrl+c
await_clipboard "Задачи"

# Escape after a search: back on the same row.
xdotool key ctrl+f
sleep 0.3
xdotool type --delay 60 "личностные"
sleep 0.5
xdotool key Escape
sleep 0.3
printf 'x' | xclip -selection clipboard
xdotool key ctrl+c
await_clipboard "Задачи"
echo "found by words from the whole directory, copied, jumped to and left"
