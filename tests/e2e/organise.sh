#!/usr/bin/env bash
# Organising the directory in the installed program under a window manager: Del with the
# question answered by Enter puts a folder into the bin, the bin's view shows it and restores it
# to its place; Ctrl+X, another folder, Ctrl+V moves an entry there. The database is read back
# with isql-fb after each step. Screenshots of the bin and of a marked row stay in $KAVREL_SHOTS
# when that is set.
set -euo pipefail
. "$(dirname "$0")/lib/desktop.bash"
build=$1
source=$2
begin_check organise
wm=""
end_organise() {
  # The database engine catches the ordinary end signal: a program left behind is killed.
  [ -n "$program" ] && kill -9 "$program" 2>/dev/null || true
  program=""
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  end_check
}
trap end_organise EXIT
deploy_on_display
start_window_manager

sql() { # statement: its single value
  echo "$1" | isql-fb -q -ch UTF8 "$deploy/Project/DB/DB.fdb" | sed -n 's/^ *V=\(.*\)$/\1/p' |
    sed 's/ *$//'
}
# The focused row's title, as Ctrl+C copies it.
focused_title() {
  printf '' | xclip -selection clipboard
  xdotool key ctrl+c
  clipboard
}
# Answers the question box with Enter.
confirm() { # what
  appears '^Confirm$' "$1"
  has_keyboard "$shown" "$1"
  xdotool key Return
  sleep 0.5
}

# The database is read while the program is not running: the embedded engine holds it alone.
first_of() { # parent: "id|title" of its first row as the window orders them
  sql "SELECT FIRST 1 'V=' || idd || '|' || title FROM directory WHERE id_parent = $1 ORDER BY kind DESC, order_position;"
}
second_folder() {
  sql "SELECT FIRST 1 SKIP 1 'V=' || idd || '|' || title FROM directory WHERE id_parent = 0 AND kind = 1 ORDER BY order_position;"
}
parent_of() { sql "SELECT 'V=' || id_parent FROM directory WHERE idd = $1;"; }
row=$(first_of 0)
id=${row%%|*}
folder=${row#*|}
row=$(first_of "$id")
entry_id=${row%%|*}
entry=${row#*|}
row=$(second_folder)
target_id=${row%%|*}
[ -n "$id" ] && [ -n "$entry_id" ] && [ -n "$target_id" ] || fail "the demo content lacks folders"

start_program() {
  "$deploy/Project/kavrel" >"$work/kavrel.log" 2>&1 &
  program=$!
  appears "^$caption\$" "the directory window"
  window=$shown
  # A loaded display may map the window before the window manager hands it the keyboard;
  # stacking and focus have a check of their own (stacking.sh).
  focus_window
}
end_program_by_keys() {
  xdotool key ctrl+w
  ended "$program" 10 || fail "Ctrl+W did not end the program"
  wait "$program" || fail "the program ended with an error: $(cat "$work/kavrel.log")"
  program=""
}

# Not the first start: the user guide does not open by itself.
printf '[Main]\r\nIsFirstStart=0\r\n' >"$deploy/Project/kavrel.ini"
start_program
has_keyboard "$window" "the directory window"

# Del on the first folder of the top level, the question answered with Enter.
[ "$(focused_title)" = "$folder" ] || fail "the first row is '$(focused_title)', not '$folder'"
press Delete
confirm "the question before deleting"
shot 0-bin-row
# The bin is the last row; entered, it shows the folder.
press End
[ "$(focused_title)" = "Корзина" ] || fail "the last row is '$(focused_title)', not the bin"
press Return
press Down
[ "$(focused_title)" = "$folder" ] || fail "the bin shows '$(focused_title)'"
shot 1-bin
end_program_by_keys
[ "$(parent_of "$id")" = -1 ] || fail "the folder $id is not in the bin"

# Restored from the bin to its place.
start_program
has_keyboard "$window" "the directory window"
press End
press Return
press Down
press ctrl+r
press BackSpace
press Home
[ "$(focused_title)" = "$folder" ] || fail "the restored folder is not first: '$(focused_title)'"

# Ctrl+X on the folder's first record, Ctrl+V in the second folder.
press Return
press Down
[ "$(focused_title)" = "$entry" ] || fail "the folder's first record is '$(focused_title)'"
press ctrl+x
shot 2-cut-row
press BackSpace
press Down
press Return
press ctrl+v
[ "$(focused_title)" = "$entry" ] || fail "the moved record is not focused: '$(focused_title)'"
shot 3-pasted
end_program_by_keys
[ "$(parent_of "$id")" = 0 ] || fail "the folder $id was not restored to the top level"
[ "$(parent_of "$entry_id")" = "$target_id" ] ||
  fail "the record $entry_id was not moved into the folder $target_id"
echo "deleted into the bin, restored from it, moved by cut and paste"
