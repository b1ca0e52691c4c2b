#!/usr/bin/env bash
# The windows the directory opens come up above it under a window manager (openbox), although
# the directory window stays on top of other programs: the first-start user guide, the record
# dialog, the About window and a message box. Each takes the keyboard, and the directory has it
# again once they close. Screenshots of each step stay in $KAVREL_SHOTS when that is set.
set -euo pipefail
. "$(dirname "$0")/lib/desktop.bash"
build=$1
source=$2
begin_check stacking
deploy_on_display
wm=""
trap 'kill "$wm" 2>/dev/null || true; end_check' EXIT
start_window_manager

# Window ids from the bottom of the stack to its top, in decimal.
# Empty while the window manager has not listed any window yet: the checks below wait for it.
stacking() {
  { xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null || true; } | { grep -o '0x[0-9a-fA-F]*' || true; } |
    while read -r id; do printf '%d\n' "$id"; done
}
# The window is the topmost one and has the keyboard.
on_top_with_keyboard() { # window what
  local _ top active
  for _ in $(seq 100); do
    top=$(stacking | tail -1)
    active=$(xdotool getactivewindow 2>/dev/null || true)
    [ "$top" = "$1" ] && [ "$active" = "$1" ] && return 0
    sleep 0.1
  done
  fail "$2 is not above with the keyboard: top $top, active $active, window $1; window manager: $(kill -0 "$wm" 2>/dev/null && echo running || echo gone) $(tail -3 "$work/openbox.log")"
}
gone() { # window what
  local _
  for _ in $(seq 100); do
    xdotool getwindowname "$1" >/dev/null 2>&1 && xwininfo -id "$1" 2>/dev/null |
      grep -q IsViewable || return 0
    sleep 0.1
  done
  fail "$2 did not close"
}

"$deploy/Project/kavrel" >"$work/kavrel.log" 2>&1 &
program=$!
await_window

# First start: the user guide opens by itself, above the directory window.
appears "^Справка\$" "the user guide"
guide=$shown
sleep 0.5
shot 1-guide
on_top_with_keyboard "$guide" "the first-start user guide"
xdotool key Escape
gone "$guide" "the user guide"
on_top_with_keyboard "$window" "the directory window after the guide"

# The record dialog.
xdotool key F2
appears '^Реквизиты: ' "the record dialog"
dialog=$shown
sleep 0.3
shot 2-record-dialog
on_top_with_keyboard "$dialog" "the record dialog"
xdotool key Escape
gone "$dialog" "the record dialog"
on_top_with_keyboard "$window" "the directory window after the record dialog"

# The About window, from the Help menu at the toolbar's right end (the fifth item from the end,
# above the connection, backup and Unicode commands and "Поверх других окон").
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH - 30)) $((Y + 25)) click 1
sleep 0.5
xdotool key Up Up Up Up Up Return
appears '^О программе' "the About window"
about=$shown
sleep 0.3
shot 3-about
on_top_with_keyboard "$about" "the About window"
xdotool key ctrl+w
gone "$about" "the About window"
on_top_with_keyboard "$window" "the directory window after About"

# A message box: importing from an empty clipboard, from the status bar's exchange menu.
printf '' | xclip -selection clipboard
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 216)) $((Y + HEIGHT - 25)) click 1
sleep 0.5
xdotool key Down Down Return
appears '^Information$' "the message box"
box=$shown
sleep 0.3
shot 4-message-box
on_top_with_keyboard "$box" "the message box"
xdotool key Return
gone "$box" "the message box"
on_top_with_keyboard "$window" "the directory window after the message box"

xdotool key ctrl+w
ended "$program" 10 || fail "Ctrl+W did not end the program"
wait "$program" || fail "the program ended with an error: $(cat "$work/kavrel.log")"
program=""
echo "the guide, the record dialog, About and a message box came up above the directory window"
