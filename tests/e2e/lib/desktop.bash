# Shared by the end-to-end checks: a display of their own and waiting for a program to end.
# The caller defines fail(), or takes the frame of a directory check (begin_check).

# A check that cannot run on this machine (no root, a tool missing) says why and ends with the
# code that CTest reports as skipped (tests/CMakeLists.txt reads it from this line), not passed.
skip_code=77
skip() { # why
  echo "SKIP: $*"
  exit "$skip_code"
}
# Skips the check unless every command named is installed.
needs() { # command...
  local command
  for command in "$@"; do
    command -v "$command" >/dev/null 2>&1 || skip "$command is not installed"
  done
}

# Starts an Xvfb of our own (of the screen size given, 1280x1024 without) and exports DISPLAY;
# sets xvfb to its pid. Another test may take the same number at the same moment: then our
# server ends at once, and the display that answers is not ours.
start_display() { # [WIDTHxHEIGHT]
  local n _
  needs Xvfb xdpyinfo xdotool
  xvfb=""
  for n in $(seq 50 99 | shuf); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 "${1:-1280x1024}x24" -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    sleep 0.3
    xdpyinfo >/dev/null 2>&1 && kill -0 "$xvfb" 2>/dev/null && return 0
    kill "$xvfb" 2>/dev/null || true
    xvfb=""
  done
  fail "no display"
}

# True when the process ends within the given seconds.
ended() { # pid seconds
  local _
  for _ in $(seq $(($2 * 10))); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# Ends a program the ordinary way (SIGTERM) and waits for it; false when it is still running
# after the given seconds, and then it is killed, so that the failed test leaves nothing behind.
end_program() { # pid seconds
  kill -TERM "$1" 2>/dev/null || return 0
  ended "$1" "$2" && return 0
  kill -KILL "$1" 2>/dev/null || true
  return 1
}

# The frame of a check of the directory program: a work folder of its own ($work, named after
# the check), the display ($xvfb) and the program it started ($program), all gone at the end.
begin_check() { # name
  work=$(mktemp -d "/tmp/kavrel-$1-XXXXXX")
  xvfb=""
  program=""
  trap end_check EXIT
}
end_check() {
  [ -n "$program" ] && end_program "$program" 5 || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
fail() {
  echo "FAIL: $*"
  exit 1
}

# A fresh deployment of the build at $deploy (in the work folder) and the display (of the screen
# size given), for a check run as "check.sh BUILD SOURCE".
deploy_on_display() { # [WIDTHxHEIGHT]
  deploy=$work/deploy
  "$source/scripts/deploy.sh" "$build" "$deploy"
  export FIREBIRD_LOCK=${FIREBIRD_LOCK:-/tmp/kavrel-firebird-$(id -u)}
  start_display "$@"
}

# Waits for the directory window of the started program; sets window.
caption="ТАЛВЕР-ГЕМ: Справочник формулировок"
await_window() {
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$caption\$" | head -1 || true)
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

# Starts openbox on the display, as a user's desktop has a window manager; sets wm to its pid.
# A window manager that cannot open the display yet (seen on a loaded machine right after the
# display started) is started again; without one the check cannot mean anything.
start_window_manager() {
  local _ attempt
  needs openbox xprop
  for attempt in 1 2 3; do
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm=$!
    for _ in $(seq 50); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      kill -0 "$wm" 2>/dev/null || break
      sleep 0.1
    done
    kill "$wm" 2>/dev/null || true
    sleep 0.5
  done
  fail "no window manager: $(tail -3 "$work/openbox.log")"
}

# Waits for the window to have the keyboard (the window manager's active window).
has_keyboard() { # window what
  local _
  for _ in $(seq 50); do
    [ "$(xdotool getactivewindow 2>/dev/null || true)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "$2 does not have the keyboard"
}

# Sets `shown` to the window that appears with the name.
appears() { # name-pattern what
  shown=$(timeout 10 xdotool search --sync --onlyvisible --name "$1" | head -1) || true
  [ -n "$shown" ] || fail "$2 did not appear"
}

# The clipboard's text, waiting a moment for the program to place it.
clipboard() {
  local _ text=""
  for _ in $(seq 20); do
    text=$(xclip -selection clipboard -o 2>/dev/null || true)
    [ -n "$text" ] && break
    sleep 0.1
  done
  printf '%s' "$text"
}

# A session bus of our own with the accessibility bus on it, as a desktop session has, so that
# a program started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 can be read as a screen reader reads
# it (lib/atspi.py). Exports DBUS_SESSION_BUS_ADDRESS; end_accessibility_bus stops both.
start_accessibility_bus() {
  local started
  needs dbus-daemon
  [ -x /usr/libexec/at-spi-bus-launcher ] || skip "the accessibility bus (at-spi2-core) is not installed"
  started=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) ||
    fail "no session bus"
  export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$started")
  session_bus=$(sed -n 2p <<<"$started")
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
  atspi_bus=$!
  sleep 0.5
}
end_accessibility_bus() {
  [ -n "${atspi_bus:-}" ] && kill "$atspi_bus" 2>/dev/null || true
  [ -n "${session_bus:-}" ] && kill "$session_bus" 2>/dev/null || true
  atspi_bus=""
  session_bus=""
}

# A check on a desktop: the deployment on a display with a window manager and the accessibility
# bus, the program's first start settled (no user guide); all of it goes at the end, the program
# killed. Pictures taken with shot are named after the check.
begin_desktop_check() { # name
  begin_check "$1"
  shots_named="$1-"
  wm=""
  trap end_desktop_check EXIT
  deploy_on_display
  start_window_manager
  start_accessibility_bus
  printf '[Main]\r\nIsFirstStart=0\r\n' >"$deploy/Project/kavrel.ini"
}
end_desktop_check() {
  [ -n "$program" ] && kill -9 "$program" 2>/dev/null || true
  program=""
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  end_accessibility_bus
  end_check
}

# The program's accessible objects, as a screen reader reads them (lib/atspi.py).
atspi() { /usr/bin/python3 "$source/tests/e2e/lib/atspi.py" "$@"; }
# A picture of the screen into $KAVREL_SHOTS, when that is set.
shot() { # name
  [ -n "${KAVREL_SHOTS:-}" ] || return 0
  mkdir -p "$KAVREL_SHOTS"
  import -window root "$KAVREL_SHOTS/${shots_named:-}$1.png"
}
# Keys typed, and a moment for the program to answer them.
press() { # keys...
  xdotool key "$@"
  sleep 0.4
}
