#!/usr/bin/env bash
# Two teachers on one team directory: two copies of the installed program on a private Firebird
# server on 127.0.0.1 (the deployment's own directory brought onto it by server-db.sh adopt),
# under Xvfb with a window manager. A rename in one copy shows in the other; an edit of a record
# that another teacher changed meanwhile offers the choice; a server stopped and started again
# while a copy is idle is reconnected by that copy itself, and news of the other's changes come
# again. A
# screenshot of the choice stays in $KAVREL_SHOTS when that is set.
set -euo pipefail
. "$(dirname "$0")/lib/desktop.bash"
build=$1
source=$2
begin_check team
deploy_on_display
start_window_manager

server=$work/server
other=""
finish() {
  if [ -n "$other" ] && ! end_program "$other" 5; then
    echo "note: copy b, whose connection the restart broke, did not end within 5 s of SIGTERM"
  fi
  "$source/tests/support/firebird-server.sh" stop "$server" || true
  end_check
}
trap finish EXIT
"$source/tests/support/firebird-server.sh" start "$server"
# shellcheck disable=SC1091
. "$server/server.env"
db=$KAVREL_TEST_SERVER:$KAVREL_TEST_SERVER_DIR/team.fdb
ISC_PASSWORD=$KAVREL_TEST_SYSDBA_PASSWORD "$source/scripts/server-db.sh" adopt \
  "$deploy/Project/DB/DB.fdb" "$db" "$KAVREL_TEST_USER"
printf '[Main]\r\nIsFirstStart=0\r\nDatabase=%s\r\nDatabaseUser=%s\r\n' "$db" \
  "$KAVREL_TEST_USER" >"$deploy/Project/kavrel.ini"
# Firebird's own settings give both copies the teacher's password: no dialog asks for it.
export ISC_USER=$KAVREL_TEST_USER ISC_PASSWORD=$KAVREL_TEST_PASSWORD

# The directory's first folder, as a third user reads and writes it on the server.
first_folder=1
sql() {
  isql-fb -q -ch UTF8 -role KAVREL_USER "$db"
}
stored_title() {
  printf 'SET HEADING OFF;\nSELECT title FROM directory WHERE idd = %s;\n' "$first_folder" |
    sql | sed -e 's/ *$//' -e '/^$/d'
}

# Starts a copy; sets `started` to its pid and `main` to its window.
start_copy() { # name
  "$deploy/Project/kavrel" >"$work/$1.log" 2>&1 &
  started=$!
  main=$(timeout 20 xdotool search --sync --onlyvisible --pid "$started" \
    --name "Справочник формулировок — сервер" | head -1 || true)
  [ -n "$main" ] || fail "the window of copy $1 did not appear: $(cat "$work/$1.log")"
}

# The window with the keyboard is that one, with its first row focused.
to_first_row() { # window
  xdotool windowactivate --sync "$1"
  sleep 0.3
  xdotool key Home
  sleep 0.2
}

# The title of the focused row, as Ctrl+C copies it.
focused_title() {
  printf 'x' | xclip -selection clipboard
  xdotool key ctrl+c
  clipboard
}

# Whether a window of that name takes the keyboard within 10 seconds (a message box does).
holds_keyboard() { # name-pattern
  local _
  for _ in $(seq 100); do
    xdotool getactivewindow getwindowname 2>/dev/null | grep -q "$1" && return 0
    sleep 0.1
  done
  return 1
}

# Renames the focused record through the record dialog.
rename_focused() { # copy-pid title
  xdotool key F2
  local dialog
  dialog=$(timeout 10 xdotool search --sync --onlyvisible --pid "$1" --name "^Реквизиты" |
    head -1 || true)
  [ -n "$dialog" ] || fail "the record dialog did not open"
  xdotool key ctrl+a
  xdotool type --delay 40 "$2"
  xdotool key Return
}

# Waits until the copy's first row reads the title (within the seconds given).
shows_title() { # window title seconds
  local _
  for _ in $(seq $(($3 * 2))); do
    to_first_row "$1"
    [ "$(focused_title)" = "$2" ] && return 0
    sleep 0.3
  done
  return 1
}

start_copy a
program=$started
window_a=$main
start_copy b
other=$started
window_b=$main

# A rename in one copy shows in the other.
to_first_row "$window_a"
rename_focused "$program" "Team goals"
shows_title "$window_a" "Team goals" 3 || fail "copy a does not show its own rename"
[ "$(stored_title)" = "Team goals" ] || fail "the rename is not stored: $(stored_title)"
shows_title "$window_b" "Team goals" 5 || fail "copy b does not show the rename of copy a"

# Copy b opens the record; another teacher renames it meanwhile; copy b's OK meets that change.
to_first_row "$window_b"
xdotool key F2
dialog_b=$(timeout 10 xdotool search --sync --onlyvisible --pid "$other" --name "^Реквизиты" |
  head -1 || true)
[ -n "$dialog_b" ] || fail "the record dialog of copy b did not open"
printf "UPDATE directory SET title = 'Goals of another' WHERE idd = %s;\nCOMMIT;\n" "$first_folder" | sql
sleep 1
xdotool key ctrl+a
xdotool type --delay 40 "Goals of b"
xdotool key Return
holds_keyboard "^Confirm$" ||
  fail "copy b wrote over the other teacher's change without offering the choice"
# "Записать мой", the box's default button: copy b's own version is written after all.
sleep 0.3
if [ -n "${KAVREL_SHOTS:-}" ]; then
  mkdir -p "$KAVREL_SHOTS"
  import -window root "$KAVREL_SHOTS/team-choice.png"
fi
xdotool key Return
sleep 1
[ "$(stored_title)" = "Goals of b" ] || fail "the chosen version is not stored: $(stored_title)"
shows_title "$window_a" "Goals of b" 5 || fail "copy a does not show the version copy b chose"

# The server goes away and comes back while nobody uses copy a: it notices, connects again by
# itself and shows another user's change, no box asking anything.
"$source/tests/support/firebird-server.sh" restart "$server"
printf "UPDATE directory SET title = 'After the restart' WHERE idd = %s;\nCOMMIT;\n" \
  "$first_folder" | sql
shows_title "$window_a" "After the restart" 20 ||
  fail "copy a does not show another user's change after the restart: $(cat "$work/a.log")"
if xdotool getactivewindow getwindowname 2>/dev/null | grep -q "^Error$"; then
  fail "copy a asked about the connection it could open itself"
fi
echo "two copies on one server: a rename shows in the other, a conflicting edit offers the choice, a restarted server is reconnected by itself"
