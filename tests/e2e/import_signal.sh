#!/usr/bin/env bash
# SIGTERM while the installed program imports a section of 500,000 records from a file (chosen
# from the keyboard: Tab to the exchange button, its menu, the file dialog, the question) ends
# the program within 3 seconds with exit code 0, and the database is exactly as before the
# import: the import is taken back, not committed first.
set -euo pipefail
. "$(dirname "$0")/lib/desktop.bash"
build=$1
source=$2
begin_desktop_check import_signal
# Everything the directory holds, but the Ids, in one line (the program must not be running).
content() {
  echo "SELECT 'V=' || COUNT(*) || '|' || COALESCE(SUM(MOD(HASH(title || '|' || COALESCE(description,
    '') || '|' || id_parent || '|' || order_position || '|' || kind || '|' || flags), 1000000007)), 0)
    FROM directory;" | isql-fb -q -ch UTF8 "$deploy/Project/DB/DB.fdb" |
    sed -n 's/^ *V=\(.*\)$/\1/p' | sed 's/ *$//'
}

# A section of 500,000 records as the export makes it: Windows-1251, CR LF.
section=$work/section.txt
/usr/bin/python3 - "$section" <<'EOF'
import sys
lines = ["#TALVER-DIRECTORY-EXCHANGE#", "Раздел\t0\t0\t1\t"]
for a in range(9):
    lines.append(f"\tРаздел {a}\t{a * 100}\t0\t1\t")
    for b in range(10):
        lines.append(f"\t\tРаздел {b}\t{b * 100}\t0\t1\t")
        for c in range(5554 + (1 if a * 10 + b < 40 else 0)):
            lines.append(f"\t\t\tЗапись {c}\t{c * 100}\t{c % 3}\t0\t\"Формулировка для рабочей "
                         f"программы\r\nвторая строка, номер {c}\"")
with open(sys.argv[1], "wb") as f:
    f.write(("\r\n".join(lines) + "\r\n").encode("cp1251"))
EOF
before=$(content)
[ -n "$before" ] || fail "the database could not be read"

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$deploy/Project/kavrel" >"$work/kavrel.log" 2>&1 &
program=$!
appears "^$caption\$" "the directory window"
window=$shown
focus_window
has_keyboard "$window" "the directory window"

# From the list, Tab leads through the status bar's buttons to the exchange menu.
for _ in $(seq 8); do
  [ "$(atspi focused)" = "push button|Экспорт/импорт записей" ] && break
  press Tab
done
[ "$(atspi focused)" = "push button|Экспорт/импорт записей" ] ||
  fail "Tab does not reach the exchange button: $(atspi focused)"
menu=$(atspi menu-after space) || fail "the exchange menu did not open"
grep -qx "Загрузить раздел из файла...||on" <<<"$menu" || fail "the exchange menu reads: $menu"
# The menu opens with nothing chosen: Up goes to its last entry, the file import.
press Up
shot menu
press Return
shot dialog
appears "^Загрузить раздел из файла\$" "the file dialog"
xdotool type --delay 20 "$section"
press Return
appears "^Information\$" "the import's question"
press Return
appears "^Подождите\$" "the import's progress window"
# Well into the import.
sleep 3
shot progress
kill -0 "$program" 2>/dev/null || fail "the program ended during the import: $(cat "$work/kavrel.log")"
start=$(date +%s.%N)
kill -s TERM "$program"
ended "$program" 3 || fail "SIGTERM during the import did not end the program within 3 seconds"
took=$(echo "$(date +%s.%N) - $start" | bc)
code=0
wait "$program" || code=$?
program=""
[ "$code" = 0 ] || fail "SIGTERM ended the program with code $code: $(cat "$work/kavrel.log")"
after=$(content)
[ "$after" = "$before" ] || fail "the database changed: $before before, $after after"
echo "SIGTERM during an import of 500,000 records ended the program in ${took} s, database as before"
