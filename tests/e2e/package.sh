#!/usr/bin/env bash
# The Debian package as a school's computer gets it: built by the README's package command
# (which checks it with lintian, appstreamcli and desktop-file-validate), installed with apt,
# and used by two fresh ordinary users, each starting a menu entry's Exec line under Xvfb with a
# window manager, with none of root's settings and no Firebird server's help (the directory is a
# file of their own, opened by the embedded engine the package depends on): the first user's
# directory shows the demo content and keeps a new record in ~/.local/share/kavrel/DB/DB.fdb,
# the settings land in ~/.config/kavrel/; the second, started through the launcher's entry, gets
# a directory of their own. Removing the package leaves both users' files. The package, the users
# and everything the check started are gone at the end, whether it passed or not.
set -euo pipefail
. "$(dirname "$0")/lib/desktop.bash"
build=$1
source=$2

[ "$(id -u)" -eq 0 ] || skip "installing a package and adding users need root"
# The machine has one package system: a second copy of this check (another checkout's test run)
# waits for the first to finish rather than take the package from under it.
exec 9>/tmp/kavrel-package-check.lock
flock -w 1500 9 || fail "another copy of this check holds the machine's package system"
work=$(mktemp -d /tmp/kavrel-package-XXXXXX)
chmod 755 "$work"
xvfb=""
wm=""
users=()
programs=()
finish() {
  local pid user
  for pid in "${programs[@]}"; do end_program "$pid" 5 || true; done
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  if dpkg -s kavrel >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq kavrel >/dev/null 2>&1 || true
  fi
  for user in "${users[@]}"; do
    rm -rf "/tmp/kavrel-firebird-$(id -u "$user")"
    userdel -r "$user" >/dev/null 2>&1 || true
  done
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM

# A package left by an earlier run that was killed goes first: this check installs its own.
if dpkg -s kavrel >/dev/null 2>&1; then
  echo "note: removing the kavrel package installed before this check"
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq kavrel >/dev/null
fi

# Built in a release folder of its own beside the test build (ccache makes a rebuild quick).
KAVREL_PACKAGE_BUILD=$build/package-release "$source/scripts/package.sh" "$work" \
  >"$work/package.log" 2>&1 || fail "the package command failed: $(tail -20 "$work/package.log")"
deb=$(ls "$work"/kavrel_*_amd64.deb)
version=$(sed -n 's/^project(kavrel VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
[ "$deb" = "$work/kavrel_${version}_amd64.deb" ] || fail "the package is named $deb"

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
  fail "apt could not install the package: $(tail -5 "$work/apt.log")"
for f in /usr/bin/kavrel /usr/bin/kavrel-start /usr/share/kavrel/Global.ini \
  /usr/share/kavrel/Help/DirectoryForm.rvf /usr/share/kavrel/DB/directory.sql \
  /usr/share/kavrel/DB/demo.sql /usr/share/kavrel/DB/create-db \
  /usr/share/icons/hicolor/scalable/apps/kavrel.svg /usr/share/icons/hicolor/48x48/apps/kavrel.png \
  /usr/share/metainfo/ru.kirven.kavrel.metainfo.xml /usr/share/man/man1/kavrel.1.gz \
  /usr/share/man/man1/kavrel-start.1.gz /usr/share/doc/kavrel/copyright; do
  [ -e "$f" ] || fail "the package did not install $f"
done
# The shipped data is read only; nothing may be written beside the programs.
[ -z "$(find /usr/share/kavrel -perm /022)" ] || fail "shipped data that others may write"

# The menu entry: the product's short title, the icon of the hicolor theme.
entry=/usr/share/applications/ru.kirven.kavrel.desktop
small=$(iconv -f CP1251 -t UTF-8 /usr/share/kavrel/Global.ini | tr -d '\r' | sed -n 's/^SmallTitle=//p')
[ "$(sed -n 's/^Name=//p' "$entry")" = "$small" ] || fail "the menu entry is not named '$small'"
[ "$(sed -n 's/^Icon=//p' "$entry")" = kavrel ] || fail "the menu entry has another icon"
grep -qx 'Categories=Office;Education;' "$entry" || fail "the menu entry's categories"

start_display
start_window_manager

# A fresh ordinary user of the computer: a home of their own and a desktop session's runtime
# folder; no variable of root's reaches their programs.
add_user() { # name
  useradd -m -s /bin/bash "$1"
  users+=("$1")
  install -d -m 700 -o "$1" -g "$(id -gn "$1")" "$work/run-$1"
}
# Runs a menu entry's Exec line (no field codes here) as the user, in the background; sets pid.
run_entry() { # user desktop-file log
  local user=$1 line cmd
  line=$(sed -n 's/^Exec=//p' "$2")
  read -ra cmd <<<"$line"
  setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --init-groups \
    env -i HOME="$(getent passwd "$user" | cut -d: -f6)" USER="$user" LOGNAME="$user" \
    PATH=/usr/local/bin:/usr/bin:/bin DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$work/run-$user" \
    LANG=C.UTF-8 "${cmd[@]}" >"$3" 2>&1 &
  pid=$!
  programs+=("$pid")
}
as_user() { # user command...
  local user=$1
  shift
  setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --init-groups \
    env -i HOME="$(getent passwd "$user" | cut -d: -f6)" PATH=/usr/bin:/bin LANG=C.UTF-8 \
    FIREBIRD_LOCK="/tmp/kavrel-firebird-$(id -u "$user")" "$@"
}
# Counts the records of a user's directory with the given title, as that user (isql-fb reads
# its input in the locale's character set).
count_titled() { # user title
  echo "SELECT 'N=' || COUNT(*) FROM directory WHERE title = '$2';" |
    as_user "$1" isql-fb -q -ch UTF8 "$(getent passwd "$1" | cut -d: -f6)/.local/share/kavrel/DB/DB.fdb" |
    sed -n 's/.*N=\([0-9]*\).*/\1/p'
}
# Makes a record in the shown folder with the keyboard; the title arrives through the clipboard.
add_record() { # title
  xdotool key Insert
  dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Реквизиты: ' | head -1 || true)
  [ -n "$dialog" ] || fail "the record dialog did not appear"
  xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
  sleep 0.3
  printf '%s' "$1" | xclip -selection clipboard
  xdotool key ctrl+a ctrl+v Return
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^Реквизиты: ' >/dev/null 2>&1 || break
    sleep 0.1
  done
  sleep 0.3
}
# Hands the directory window the keyboard: the user guide of the first start stays above it.
take_window() {
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  focus_window
}
close_directory() { # pid log
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  xdotool windowfocus --sync "$window" key ctrl+w
  ended "$1" 10 || fail "Ctrl+W did not end the program"
  wait "$1" 2>/dev/null || [ $? = 127 ] || fail "the program ended with an error: $(cat "$2")"
}

# The first user: the directory's menu entry.
first=kv-e2e-$$-a
add_user "$first"
run_entry "$first" "$entry" "$work/first.log"
first_pid=$pid
await_directory() { # log
  window=$(timeout 30 xdotool search --sync --onlyvisible --name "^$caption\$" | head -1 || true)
  [ -n "$window" ] || fail "the directory window did not appear: $(cat "$1")"
}
await_directory "$work/first.log"
sleep 1
take_window
# The demo content: into its first folder and back out, then copy the focused title.
xdotool key Return
sleep 0.3
xdotool key BackSpace
sleep 0.3
xdotool key ctrl+c
[ "$(clipboard)" = "Цели и задачи курса" ] ||
  fail "the demo directory is not shown: the clipboard holds '$(clipboard)'"
add_record "Запись первого пользователя"
close_directory "$first_pid" "$work/first.log"

home=$(getent passwd "$first" | cut -d: -f6)
db=$home/.local/share/kavrel/DB/DB.fdb
[ "$(stat -c %U "$db")" = "$first" ] || fail "the first user's database is not theirs"
[ "$(count_titled "$first" "Запись первого пользователя")" = 1 ] ||
  fail "the record is not in $db: $(cat "$work/first.log")"
ini=$home/.config/kavrel/kavrel.ini
grep -q '^IsFirstStart=0' "$ini" 2>/dev/null || fail "the settings did not land in $ini"
[ "$(stat -c %U "$ini")" = "$first" ] || fail "the settings file is not the first user's"

# The second user: the launcher's menu entry, Enter starts the directory of their own.
second=kv-e2e-$$-b
add_user "$second"
run_entry "$second" /usr/share/applications/ru.kirven.kavrel.start.desktop "$work/second.log"
launcher=$pid
appears "^Справочник формулировок. ТАЛВЕР\$" "the launcher's window"
xdotool windowactivate --sync "$shown" 2>/dev/null || xdotool windowfocus --sync "$shown"
sleep 0.3
xdotool key Return
ended "$launcher" 10 || fail "the launcher did not end after starting the directory"
await_directory "$work/second.log"
second_pid=$(xdotool getwindowpid "$window")
[ "$(stat -c %U "/proc/$second_pid")" = "$second" ] || fail "the directory runs as another user"
programs+=("$second_pid")
sleep 1
take_window
add_record "Запись второго пользователя"
close_directory "$second_pid" "$work/second.log"
home2=$(getent passwd "$second" | cut -d: -f6)
[ "$(count_titled "$second" "Запись второго пользователя")" = 1 ] ||
  fail "the second user's record is not in their directory"
[ "$(count_titled "$second" "Запись первого пользователя")" = 0 ] ||
  fail "the second user sees the first user's record"
[ "$(count_titled "$first" "Запись второго пользователя")" = 0 ] ||
  fail "the first user's directory holds the second user's record"
for f in kavrel.ini kavrel-start.ini; do
  [ -e "$home2/.config/kavrel/$f" ] || fail "the second user's $f is missing"
done

# Removing the package, even with its configuration, leaves every user's files.
sums=$(md5sum "$db" "$ini" "$home2/.local/share/kavrel/DB/DB.fdb")
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq kavrel >"$work/apt.log" 2>&1 ||
  fail "apt could not remove the package: $(tail -5 "$work/apt.log")"
[ ! -e /usr/bin/kavrel ] && [ ! -e /usr/share/kavrel ] || fail "the package left its files"
[ "$(md5sum "$db" "$ini" "$home2/.local/share/kavrel/DB/DB.fdb")" = "$sums" ] ||
  fail "removing the package changed a user's files"
echo "package built, checked, installed; two users each keep their own directory; removal keeps them"
