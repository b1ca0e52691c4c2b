#!/usr/bin/env bash
# The directory program on a shared computer, where another user may have prepared the folders
# the program uses: the engine's lock folder (another user's world-writable folder holding links
# named as the engine's lock files that point at a file of the teacher's, another user's folder,
# a link in the folder's place), with and without XDG_RUNTIME_DIR, is refused with a message
# naming it; the program then ends with an error code and the file stays as it was. A folder of
# the user's own is made with mode 0700 and used. The database scripts keep the same rule. A
# FIREBIRD_LOCK folder the user cannot enter is named. Another user's folder for the quick
# paste's socket is named too, while the program itself works. The password given in
# ISC_PASSWORD reaches no program the directory starts (the site button's browser).
set -euo pipefail
. "$(dirname "$0")/lib/desktop.bash"
build=$1
source=$2
begin_check shared
[ "$(id -u)" -eq 0 ] || { echo "SKIP: only root can make another user's folder"; exit 0; }
other=65534
deploy_on_display
unset FIREBIRD_LOCK
printf '[Main]\r\nIsFirstStart=0\r\n' >"$deploy/Project/kavrel.ini"
# A temporary folder shared by everyone, as /tmp is, and a runtime folder of the session's.
tmp=$work/tmp
mkdir "$tmp" && chmod 1777 "$tmp"
runtime=$work/runtime
mkdir -m 700 "$runtime"
precious=$work/precious.txt
echo "the teacher's own file" >"$precious"
chmod 640 "$precious"
# A browser that only writes down the environment it was given.
mkdir "$work/bin"
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
env >"$work/browser.env"
EOF
chmod 755 "$work/bin/xdg-open"

with_runtime=(env XDG_RUNTIME_DIR="$runtime" TMPDIR="$tmp")
without_runtime=(env -u XDG_RUNTIME_DIR TMPDIR="$tmp")

# The program starts on the folder: its window shows. Leaves it running as $program.
starts() { # what env...
  local what=$1
  shift
  "$@" PATH="$work/bin:$PATH" ISC_PASSWORD=s3cret "$deploy/Project/kavrel" >"$work/kavrel.log" 2>&1 &
  program=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$caption\$" | head -1 || true)
  [ -n "$window" ] || fail "$what: the directory window did not appear: $(cat "$work/kavrel.log")"
}
ends() { # what
  end_program "$program" 10 || fail "$1: the program did not end"
  wait "$program" || fail "$1: the program ended with an error: $(cat "$work/kavrel.log")"
  program=""
}
# The program refuses the folder: a message naming it and the cause, no window, an error code;
# the teacher's file is as it was.
refused() { # what folder cause env...
  local what=$1 folder=$2 cause=$3 box code=0
  shift 3
  "$@" "$deploy/Project/kavrel" >"$work/kavrel.log" 2>&1 &
  program=$!
  box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Error$' | head -1 || true)
  [ -n "$box" ] || fail "$what: no message: $(cat "$work/kavrel.log")"
  xdotool search --onlyvisible --name "^$caption\$" >/dev/null && fail "$what: the window opened"
  xdotool windowfocus --sync "$box" key Return
  ended "$program" 10 || fail "$what: the program did not end after the message"
  wait "$program" || code=$?
  program=""
  [ "$code" != 0 ] || fail "$what: the refused start ended with code 0"
  grep -qxF "$folder" "$work/kavrel.log" || fail "$what: $folder not named: $(cat "$work/kavrel.log")"
  grep -qF "$cause" "$work/kavrel.log" || fail "$what: '$cause' not said: $(cat "$work/kavrel.log")"
  untouched "$what"
}
untouched() { # what
  [ "$(cat "$precious")" = "the teacher's own file" ] || fail "$1: the teacher's file was written"
  [ "$(stat -c %a "$precious")" = 640 ] || fail "$1: the teacher's file changed its mode"
}
private() { # what folder
  [ "$(stat -c '%F %u %a' "$2")" = "directory 0 700" ] ||
    fail "$1: $2 is not the user's own: $(stat -c '%F %u %a' "$2")"
}
# Links named as the lock files the engine made, in the folder given, to the teacher's file.
plant_links() { # folder
  local name
  for name in "${lock_files[@]}"; do ln -s "$precious" "$1/$name"; done
}

# ---- With a runtime folder: the lock folder is made in it ----
starts "with XDG_RUNTIME_DIR" "${with_runtime[@]}"
private "with XDG_RUNTIME_DIR" "$runtime/kavrel-firebird"
mapfile -t lock_files < <(ls "$runtime/kavrel-firebird")
[ "${#lock_files[@]}" -gt 0 ] || fail "the engine made no lock file in $runtime/kavrel-firebird"
# The site button (the toolbar's last but one, before the help button) opens the browser.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 200)) $((Y + HEIGHT - 80))
xdotool windowfocus --sync "$window"
sleep 0.3
xdotool key shift+Tab shift+Tab space
for _ in $(seq 50); do [ -s "$work/browser.env" ] && break; sleep 0.1; done
[ -s "$work/browser.env" ] || fail "the site button started no browser"
grep -q '^PATH=' "$work/browser.env" || fail "the browser got no environment"
! grep -q 'ISC_PASSWORD' "$work/browser.env" || fail "the browser was given ISC_PASSWORD"
ends "with XDG_RUNTIME_DIR"
ls "$tmp" | grep -q . && fail "the temporary folder was used beside the runtime folder: $(ls "$tmp")"

rm -rf "$runtime/kavrel-firebird"
mkdir -m 777 "$work/elsewhere" && chmod 777 "$work/elsewhere"
plant_links "$work/elsewhere"
ln -s "$work/elsewhere" "$runtime/kavrel-firebird"
refused "a link in the runtime folder" "$runtime/kavrel-firebird" "символическая ссылка" \
  "${with_runtime[@]}"
rm "$runtime/kavrel-firebird"

# ---- Without a runtime folder: in the temporary folder, under the user's id ----
lock=$tmp/kavrel-firebird-0
starts "without XDG_RUNTIME_DIR" "${without_runtime[@]}"
private "without XDG_RUNTIME_DIR" "$lock"
private "the quick paste's folder" "$tmp/kavrel-0"
ends "without XDG_RUNTIME_DIR"
rm -rf "$lock"

# As the other user would: mkdir -m 777 and links named as the lock files.
mkdir -m 777 "$lock" && chmod 777 "$lock"
plant_links "$lock"
chown -h "$other:$other" "$lock" "$lock"/*
refused "another user's open folder" "$lock" "принадлежит другому пользователю" "${without_runtime[@]}"
refused "another user's folder named by FIREBIRD_LOCK" "$lock" "принадлежит другому пользователю" \
  env FIREBIRD_LOCK="$lock" "${with_runtime[@]}"
chown -h 0:0 "$lock" "$lock"/*
refused "an open folder of the user's" "$lock" "открыт другим пользователям" "${without_runtime[@]}"
rm -rf "$lock"
ln -s "$work/elsewhere" "$lock"
refused "a link in the folder's place" "$lock" "символическая ссылка" "${without_runtime[@]}"

# The database scripts on the same folder: refused, nothing made.
code=0
"${without_runtime[@]}" "$source/scripts/create-db.sh" "$work/new.fdb" 2>"$work/script.log" || code=$?
[ "$code" != 0 ] || fail "create-db took the link for a lock folder"
grep -qF "$lock" "$work/script.log" || fail "create-db did not name the folder: $(cat "$work/script.log")"
[ ! -e "$work/new.fdb" ] || fail "create-db made a database on a refused lock folder"
untouched "create-db"
rm "$lock"

# ---- A FIREBIRD_LOCK folder the user cannot enter ----
mkdir -m 000 "$work/unreadable"
refused "an unreadable FIREBIRD_LOCK folder" "$work/unreadable" \
  "Нет права на доступ к папке блокировок ядра базы данных" \
  env FIREBIRD_LOCK="$work/unreadable" "${without_runtime[@]}"

# As an ordinary user on a deployment of theirs, whose engine could not even enter a folder of
# root's: the folder is named, not the database file.
chmod 755 "$work"
mkdir -m 700 "$work/home" "$work/roots" && chown "$other:$other" "$work/home"
saved=$deploy
deploy=$work/theirs
SUDO_USER=nobody "$source/scripts/deploy.sh" "$build" "$deploy"
printf '[Main]\r\nIsFirstStart=0\r\n' >"$deploy/Project/kavrel.ini"
chown "$other:$other" "$deploy/Project/kavrel.ini"
refused "a FIREBIRD_LOCK folder of root's, as another user" "$work/roots" \
  "Папка принадлежит другому пользователю." \
  setpriv --reuid="$other" --regid="$other" --clear-groups \
  env -u XDG_RUNTIME_DIR HOME="$work/home" TMPDIR="$tmp" FIREBIRD_LOCK="$work/roots"
grep -qF "Нет права на чтение файла базы данных" "$work/kavrel.log" &&
  fail "the lock folder was taken for the database file"
deploy=$saved

# ---- Another user's folder for the quick paste's socket: said, the program works ----
rm -rf "$tmp/kavrel-0"
mkdir -m 700 "$tmp/kavrel-0"
chown "$other:$other" "$tmp/kavrel-0"
starts "another user's quick paste folder" "${without_runtime[@]}"
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Information$' | head -1 || true)
[ -n "$box" ] || fail "nothing said of another user's quick paste folder"
xdotool windowfocus --sync "$box" key Return
ends "another user's quick paste folder"
grep -qxF "$tmp/kavrel-0" "$work/kavrel.log" || fail "the quick paste folder not named: $(cat "$work/kavrel.log")"
code=0
"${without_runtime[@]}" "$deploy/Project/kavrel" --quick-paste 2>"$work/request.log" || code=$?
[ "$code" = 1 ] || fail "kavrel --quick-paste on another user's folder ended with $code"
grep -qxF "$tmp/kavrel-0" "$work/request.log" || fail "kavrel --quick-paste did not name the folder"
echo "another user's lock and socket folders refused and named; the user's own made 0700; no password to the browser"
