#!/usr/bin/env bash
# The quick paste's combination held by another program: the directory says so once, in a message
# that names the command to bind instead, and not again at the next start; `kavrel --quick-paste`
# still opens the quick paste window. Once the combination is free, the program takes it and
# forgets what it said, so that it would tell again. A screenshot of the message stays in
# $KAVREL_SHOTS when that is set.
set -euo pipefail
. "$(dirname "$0")/lib/desktop.bash"
build=$1
source=$2
begin_check quickpaste-taken
deploy_on_display
wm=""
holder=""
trap 'kill "$holder" "$wm" 2>/dev/null || true; end_check' EXIT
start_window_manager

ini=$deploy/Project/kavrel.ini
start_program() {
  "$deploy/Project/kavrel" >>"$work/kavrel.log" 2>&1 &
  program=$!
  await_window
}
stop_program() {
  end_program "$program" 10 || fail "the program did not end on SIGTERM"
  program=""
}
# Whether a message box shows within the seconds; sets shown.
box_within() { # seconds
  shown=$(timeout "$1" xdotool search --sync --onlyvisible --name '^Information$' 2>/dev/null | head -1) || true
  [ -n "$shown" ]
}

printf '[Main]\r\nIsFirstStart=0\r\n' >"$ini"
/usr/bin/python3 "$source/tests/e2e/lib/hold-keys.py" >"$work/holder.log" 2>&1 &
holder=$!
for _ in $(seq 50); do grep -q held "$work/holder.log" && break; sleep 0.1; done
grep -q held "$work/holder.log" || fail "the holder did not take the combination: $(cat "$work/holder.log")"

start_program
box_within 10 || fail "no message about the combination held by another program"
if [ -n "${KAVREL_SHOTS:-}" ]; then
  mkdir -p "$KAVREL_SHOTS"
  import -window root "$KAVREL_SHOTS/quick-paste-taken.png"
fi
xdotool windowactivate --sync "$shown"
xdotool key Return
sleep 0.3
# Another way in stays open.
"$deploy/Project/kavrel" --quick-paste >"$work/client.log" 2>&1 ||
  fail "kavrel --quick-paste failed: $(cat "$work/client.log")"
appears "^Быстрая вставка\$" "the quick paste window through kavrel --quick-paste"
xdotool key Escape
stop_program
grep -q $'^QuickPasteNotice=busy Ctrl+Alt+Space\r$' "$ini" || fail "what was told is not kept: $(cat "$ini")"

# Told once: not at the next start.
start_program
box_within 3 && fail "the message came again at the next start"
stop_program

# The combination free again: taken, and the notice forgotten.
kill "$holder"
wait "$holder" 2>/dev/null || true
holder=""
start_program
box_within 3 && fail "a message although the combination is free"
xdotool key ctrl+alt+space
appears "^Быстрая вставка\$" "the quick paste window through the combination"
xdotool key Escape
stop_program
grep -q $'^QuickPasteNotice=\r$' "$ini" || fail "the notice was not forgotten: $(cat "$ini")"
echo "told once that the combination is taken; kavrel --quick-paste works all the same; taken when free"
