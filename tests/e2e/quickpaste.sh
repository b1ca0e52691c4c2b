#!/usr/bin/env bash
# Pasting a wording into another program without leaving it, under a window manager (openbox):
# a receiving program of another toolkit (tests/e2e/lib/receiver.py: one text field that writes
# what it holds to a file) has the keyboard. `kavrel --quick-paste` with no copy running starts
# the program and opens the quick paste window; words typed and Enter put the found title into
# the receiver. The same through the desktop-wide shortcut while the directory window is
# minimised, Shift+Enter for a description, Enter on an empty field for the record pasted last,
# and through `kavrel --quick-paste` handed to the running copy. Escape leaves the receiver's text
# as it was and gives it the keyboard again. Screenshots stay in $KAVREL_SHOTS when that is set.
set -euo pipefail
. "$(dirname "$0")/lib/desktop.bash"
build=$1
source=$2
begin_check quickpaste
deploy_on_display
wm=""
receiver=""
client=""
trap 'kill "$receiver" "$client" "$wm" 2>/dev/null || true; end_check' EXIT
start_window_manager
setxkbmap -layout us,ru

# The receiver holds exactly the text (UTF-8, line breaks as LF).
receiver_holds() { # text what
  local _ held=""
  for _ in $(seq 50); do
    held=$(cat "$work/received" 2>/dev/null || true)
    [ "$held" = "$1" ] && return 0
    sleep 0.1
  done
  fail "$2: the receiver holds '$held', not '$1'; $(tail -3 "$work/kavrel.log")"
}
receiver_has_keyboard() { # what
  has_keyboard "$receiver_window" "the receiver ($1)"
}
give_receiver_keyboard() {
  xdotool windowactivate --sync "$receiver_window"
  receiver_has_keyboard "before the quick paste"
}
# The quick paste window shows and has the keyboard; sets popup.
popup_with_keyboard() { # what
  appears "^Быстрая вставка\$" "the quick paste window ($1)"
  popup=$shown
  has_keyboard "$popup" "the quick paste window ($1)"
}
popup_gone() { # what
  local _
  for _ in $(seq 50); do
    xwininfo -id "$popup" 2>/dev/null | grep -q IsViewable || return 0
    sleep 0.1
  done
  fail "$1: the quick paste window is still shown"
}

printf '[Main]\r\nIsFirstStart=0\r\n' >"$deploy/Project/kavrel.ini"
/usr/bin/python3 "$source/tests/e2e/lib/receiver.py" "$work/received" &
receiver=$!
receiver_window=$(timeout 20 xdotool search --sync --onlyvisible --name '^quick-paste-receiver$' | head -1 || true)
[ -n "$receiver_window" ] || fail "the receiver did not appear"
give_receiver_keyboard

# No copy runs: the request starts one, which opens the quick paste window.
"$deploy/Project/kavrel" --quick-paste >"$work/kavrel.log" 2>&1 &
client=$!
popup_with_keyboard "started by kavrel --quick-paste"
ended "$client" 10 || fail "kavrel --quick-paste did not end once the request was taken"
wait "$client" || fail "kavrel --quick-paste ended with a failure: $(cat "$work/kavrel.log")"
client=""
program=$(pgrep -n -x -f "$deploy/Project/kavrel" || true)
[ -n "$program" ] || fail "the program that kavrel --quick-paste started does not run"
await_window
xdotool type --delay 60 "умение анализ"
sleep 1
shot quick-paste-found
first="Развивать умение анализировать, сравнивать, обобщать и делать выводы."
xdotool key Return
receiver_holds "$first" "Enter after kavrel --quick-paste started the program"
receiver_has_keyboard "after the paste"
popup_gone "after Enter"

# The desktop-wide shortcut, the directory window minimised; Shift+Enter pastes the description.
xdotool windowminimize --sync "$window"
give_receiver_keyboard
xdotool key ctrl+alt+space
popup_with_keyboard "the shortcut, the directory window minimised"
xdotool type --delay 60 "тестир"
sleep 1
xdotool key shift+Return
second="Тесты с выбором ответа по каждой теме.
Проводятся в конце изучения темы."
receiver_holds "$first$second" "Shift+Enter after the shortcut"
receiver_has_keyboard "after the description's paste"

# Escape: nothing pasted, the keyboard back with the receiver.
xdotool key ctrl+alt+space
popup_with_keyboard "the shortcut again"
xdotool type --delay 60 "цели"
sleep 0.5
xdotool key Escape
popup_gone "after Escape"
receiver_has_keyboard "after Escape"
receiver_holds "$first$second" "Escape"

# Handed to the running copy; an empty field lists the records pasted lately, the latest first.
"$deploy/Project/kavrel" --quick-paste >"$work/client.log" 2>&1 ||
  fail "kavrel --quick-paste failed with a copy running: $(cat "$work/client.log")"
popup_with_keyboard "kavrel --quick-paste handed to the running copy"
sleep 0.5
shot quick-paste-recent
xdotool key Return
receiver_holds "$first$second$(printf '%s' "Тестирование.")" "Enter on the latest record used"
receiver_has_keyboard "after the paste of the latest record"
kill -0 "$program" 2>/dev/null || fail "the program ended"
[ "$(pgrep -c -x -f "$deploy/Project/kavrel")" = 1 ] || fail "a second copy of the program runs"
echo "pasted into another program through kavrel --quick-paste and the shortcut; Escape gave the keyboard back"
