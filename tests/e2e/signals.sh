#!/usr/bin/env bash
# The ordinary requests to end the directory program (SIGTERM, SIGINT, SIGHUP) end it within 3
# seconds with exit code 0, its settings written back, as Ctrl+W does; an ordinary start and end
# leave nothing in the exception log.
set -euo pipefail
. "$(dirname "$0")/lib/desktop.bash"
build=$1
source=$2
begin_check signals
deploy_on_display

for signal in TERM INT HUP; do
  printf '[Main]\r\n' >"$deploy/Project/kavrel.ini"
  "$deploy/Project/kavrel" >"$work/kavrel.log" 2>&1 &
  program=$!
  await_window
  # Settled in its corner, with the user guide of the first start open beside it.
  sleep 1
  kill -s "$signal" "$program"
  ended "$program" 3 || fail "SIG$signal did not end the program within 3 seconds"
  code=0
  wait "$program" || code=$?
  program=""
  [ "$code" = 0 ] || fail "SIG$signal ended the program with code $code: $(cat "$work/kavrel.log")"
  ini=$(tr -d '\r' <"$deploy/Project/kavrel.ini")
  for line in FontSize=10 IsFirstStart=0 DirectoryWordWrap=0 ShowButtonCaptions=1; do
    grep -qx "$line" <<<"$ini" || fail "after SIG$signal kavrel.ini lacks $line: $ini"
  done
done
logs=$deploy/Project/Logs/Exceptions
[ ! -e "$logs" ] || [ -z "$(ls -A "$logs")" ] || fail "ordinary starts left exception logs: $(ls "$logs")"
echo "SIGTERM, SIGINT and SIGHUP end the program cleanly, settings written back"
