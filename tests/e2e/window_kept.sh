#!/usr/bin/env bash
# The directory window under a window manager (openbox) as a teacher leaves it. Untouched, it
# keeps to the screen's corner and nothing of it is kept; moved, made larger and a folder down, it
# comes back so at the next start. It stays above another program's window until "Поверх других
# окон" is turned off in the help menu; then the other window comes above it, and that is kept
# too. Screenshots of each step stay in $KAVREL_SHOTS when that is set.
set -euo pipefail
. "$(dirname "$0")/lib/desktop.bash"
build=$1
source=$2
other=""
begin_desktop_check window_kept
trap '[ -n "$other" ] && kill "$other" 2>/dev/null || true; end_desktop_check' EXIT
ini=$deploy/Project/kavrel.ini

start_program() {
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$deploy/Project/kavrel" >"$work/kavrel.log" 2>&1 &
  program=$!
  appears "^$caption\$" "the directory window"
  window=$shown
  # Placed 50 ms after it shows; the window manager has settled it within a second.
  sleep 1.5
}
stop_program() {
  end_program "$program" 5 || fail "the program did not end on SIGTERM"
  program=""
}
# The window's own pixels as the X server has them: "X Y WIDTH HEIGHT".
place() {
  local info
  info=$(xwininfo -id "$window")
  echo "$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")" \
    "$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")" \
    "$(sed -n 's/^ *Width: *//p' <<<"$info")" "$(sed -n 's/^ *Height: *//p' <<<"$info")"
}
# Window ids from the bottom of the stack to its top, in decimal.
stacking() {
  { xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null || true; } | { grep -o '0x[0-9a-fA-F]*' || true; } |
    while read -r id; do printf '%d\n' "$id"; done
}
top_is() { # window what
  local _ top
  for _ in $(seq 50); do
    top=$(stacking | tail -1)
    [ "$top" = "$1" ] && return 0
    sleep 0.1
  done
  fail "$2 is not on top: top $top"
}

# ---- First start, left as it came: the corner, nothing kept ----
start_program
read -r x y width height <<<"$(place)"
screen=$(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*x[0-9]*\).*/\1/p')
# Its frame touches the screen's right edge: the window's own pixels end a border before it.
right=$((${screen%x*} - x - width))
[ "$right" -ge 0 ] && [ "$right" -le 8 ] ||
  fail "the window ($width x $height at $x,$y) is not at the right edge of $screen"
shot 1-corner
stop_program
if grep -qE '^(WindowLeft|WindowTop|WindowWidth|WindowHeight|LastFolder|StayOnTop)=' "$ini"; then
  fail "an untouched window was kept: $(cat "$ini")"
fi

# ---- Moved, made larger, a folder down ----
start_program
xdotool windowmove "$window" 120 90
xdotool windowsize "$window" 760 560
focus_window
has_keyboard "$window" "the directory window"
press Return
sleep 1
read -r x y width height <<<"$(place)"
[ "$width" -eq 760 ] && [ "$height" -eq 560 ] || fail "the window was not resized: $width x $height"
shot 2-moved
stop_program
grep -q '^WindowWidth=760' "$ini" && grep -q '^WindowHeight=560' "$ini" &&
  grep -qE '^LastFolder=[1-9]' "$ini" || fail "the window was not kept: $(cat "$ini")"

start_program
read -r x2 y2 width2 height2 <<<"$(place)"
[ "$x2 $y2 $width2 $height2" = "$x $y $width $height" ] ||
  fail "the window came back at $x2,$y2 ($width2 x $height2), not at $x,$y ($width x $height)"
chain=$(atspi expect <(printf 'label|\\Цели и задачи курса|*\n')) ||
  fail "the folder left last is not shown: $chain"
shot 3-kept

# ---- Above another program's window, then not ----
/usr/bin/python3 -c 'import tkinter; r = tkinter.Tk(); r.title("other-program"); r.geometry("700x500+100+80"); r.mainloop()' &
other=$!
appears "^other-program\$" "the other program's window"
other_window=$shown
xdotool windowactivate "$other_window" 2>/dev/null || true
sleep 0.5
top_is "$window" "the directory window, staying on top,"
shot 4-on-top
focus_window
has_keyboard "$window" "the directory window"
press shift+Tab
menu=$(atspi menu-after space) || fail "the help menu did not open"
grep -q '^Поверх других окон|' <<<"$menu" || fail "the help menu has no Поверх других окон: $menu"
press Up Return
xdotool windowactivate "$other_window" 2>/dev/null || true
sleep 0.5
top_is "$other_window" "the other program's window"
shot 5-not-on-top
stop_program
grep -q '^StayOnTop=0' "$ini" || fail "Поверх других окон was not kept: $(cat "$ini")"
start_program
xdotool windowactivate "$other_window" 2>/dev/null || true
sleep 0.5
top_is "$other_window" "the other program's window after a new start"
echo "window_kept: corner first, then the place, size, folder and stay-on-top the user left"
