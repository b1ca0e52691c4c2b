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

shot() { # name
  [ -n "${KAVREL_SHOTS:-}" ] || return 0
  mkdir -p "$KAVREL_SHOTS"
  import -window root "$KAVREL_SHOTS/$1.png"
}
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
press() { # keys...
  xdotool key "$@"
  sleep 0.4
}
# Answers the question box with Enter.
confirm() { # what
  appears '^Confirm$' "$1"
  sleep 0.3
  xdotool key Return
  sleep 0.5
}

"$deploy/Project/kavrel" >"$work/kavrel.log" 2>&1 &
program=$!
appears "^$caption\$" "the directory window"
window=$shown
# The first start's user guide comes up above it: closed, the directory has the keyboard.
appears '^Справка$' "the user guide"
sleep 0.5
xdotool key --window "$shown" Escape
sleep 0.5
xdotool windowactivate --sync "$window"
sleep 0.3

# Del on the first folder of the top level, the question answered with Enter.
folder=$(focused_title)
[ -n "$folder" ] || fail "no title copied from the first row"
id=$(sql "SELECT 'V=' || idd FROM directory WHERE title = '$folder' AND id_parent = 0;")
[ -n "$id" ] || fail "the folder '$folder' is not at the top level"
press Delete
confirm "the question before deleting"
[ "$(sql "SELECT 'V=' || id_parent FROM directory WHERE idd = $id;")" = -1 ] ||
  fail "the folder $id is not in the bin"
# The bin is the last row; entered, it shows the folder.
press End
[ "$(focused_title)" = "Корзина" ] || fail "the last row is '$(focused_title)', not the bin"
press Return
press Down
case "$(focused_title)" in "$folder") ;; *) fail "the bin shows '$(focused_title)'" ;; esac
shot 1-bin
press ctrl+r
[ "$(sql "SELECT 'V=' || id_parent FROM directory WHERE idd = $id;")" = 0 ] ||
  fail "the folder $id was not restored to the top level"
press BackSpace
press Home
[ "$(focused_title)" = "$folder" ] || fail "the restored folder is not first: '$(focused_title)'"

# Ctrl+X on the folder's first entry, Ctrl+V in the next folder.
press Return
press Down
entry=$(focused_title)
entry_id=$(sql "SELECT 'V=' || idd FROM directory WHERE title = '$entry' AND id_parent = $id;")
[ -n "$entry_id" ] || fail "the entry '$entry' is not in the folder $id"
press ctrl+x
shot 2-cut-row
press BackSpace
press Down
target=$(focused_title)
target_id=$(sql "SELECT 'V=' || idd FROM directory WHERE title = '$target' AND id_parent = 0 AND kind = 1;")
[ -n "$target_id" ] || fail "the second row '$target' is no folder of the top level"
press Return
press ctrl+v
[ "$(sql "SELECT 'V=' || id_parent FROM directory WHERE idd = $entry_id;")" = "$target_id" ] ||
  fail "the entry $entry_id was not moved into the folder $target_id"
[ "$(focused_title)" = "$entry" ] || fail "the moved entry is not focused: '$(focused_title)'"
shot 3-pasted

xdotool key ctrl+w
ended "$program" 10 || fail "Ctrl+W did not end the program"
wait "$program" || fail "the program ended with an error: $(cat "$work/kavrel.log")"
program=""
echo "deleted into the bin, restored from it, moved by cut and paste"
