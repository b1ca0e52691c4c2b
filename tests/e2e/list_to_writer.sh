#!/usr/bin/env bash
# A folder copied "списком" (Ctrl+Shift+C) in the installed program and pasted into LibreOffice
# Writer, a word processor of another toolkit, under a window manager: Writer's own copy of what
# it then holds is read back as HTML, and the folder's records are items of nested lists there,
# not lines of plain text. The titles come from the database, read with isql-fb.
set -euo pipefail
. "$(dirname "$0")/lib/desktop.bash"
build=$1
source=$2
command -v soffice >/dev/null || fail "LibreOffice Writer (soffice) is not installed"
begin_check list_to_writer
wm=""
writer=""
end_list_check() {
  [ -n "$program" ] && kill -9 "$program" 2>/dev/null || true
  program=""
  [ -n "$writer" ] && kill -9 "$writer" 2>/dev/null || true
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  end_check
}
trap end_list_check EXIT
deploy_on_display
start_window_manager

sql() { # statement: its values, one a line
  echo "$1" | isql-fb -q -ch UTF8 "$deploy/Project/DB/DB.fdb" | sed -n 's/^ *V=\(.*\)$/\1/p' |
    sed 's/ *$//'
}
# The first folder of the top level, its first record (a folder) and that one's first entry.
folder=$(sql "SELECT FIRST 1 'V=' || idd FROM directory WHERE id_parent = 0 AND kind = 1 ORDER BY order_position;")
inner=$(sql "SELECT FIRST 1 'V=' || idd || '|' || title FROM directory WHERE id_parent = $folder AND kind = 1 ORDER BY order_position;")
inner_id=${inner%%|*}
inner_title=${inner#*|}
entry=$(sql "SELECT FIRST 1 'V=' || title FROM directory WHERE id_parent = $inner_id AND kind = 0 ORDER BY order_position;")
[ -n "$inner_id" ] && [ -n "$entry" ] || fail "the demo content lacks a folder within a folder"

printf '[Main]\r\nIsFirstStart=0\r\n' >"$deploy/Project/kavrel.ini"
"$deploy/Project/kavrel" >"$work/kavrel.log" 2>&1 &
program=$!
appears "^$caption\$" "the directory window"
window=$shown
focus_window
has_keyboard "$window" "the directory window"
press Home
press ctrl+shift+c
xclip -selection clipboard -t TARGETS -o | grep -qx 'text/html' ||
  fail "the list is not on the clipboard as HTML: $(xclip -selection clipboard -t TARGETS -o)"

# A Writer of its own: a fresh profile that shows no tip of the day, X11's own toolkit.
profile=$work/writer
mkdir -p "$profile/user"
cat >"$profile/user/registrymodifications.xcu" <<'XCU'
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Setup/Office"><prop oor:name="ooSetupInstCompleted" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="LastTimeDonateShown" oor:op="fuse"><value>9999999999</value></prop></item>
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="LastTimeGetInvolvedShown" oor:op="fuse"><value>9999999999</value></prop></item>
</oor:items>
XCU
SAL_USE_VCLPLUGIN=gen soffice "-env:UserInstallation=file://$profile" --norestore --nologo --writer \
  >"$work/writer.log" 2>&1 &
writer=$!
shown=$(timeout 60 xdotool search --sync --onlyvisible --name 'LibreOffice Writer' | head -1) || true
[ -n "$shown" ] || fail "Writer did not open: $(cat "$work/writer.log")"
writer_window=$shown
xdotool windowactivate --sync "$writer_window"
has_keyboard "$writer_window" "Writer"
sleep 2
press ctrl+v
sleep 1
# Writer's copy of all it holds, in HTML.
printf '' | xclip -selection clipboard
press ctrl+a
press ctrl+c
html=""
for _ in $(seq 30); do
  html=$(xclip -selection clipboard -t text/html -o 2>/dev/null | tr -d '\0' || true)
  [ -n "$html" ] && break
  sleep 0.2
done
[ -n "$html" ] || fail "Writer gave no HTML of the pasted text"
printf '%s' "$html" >"$work/writer.html"
flat=$(tr -d '\r\n' <"$work/writer.html")
# The nested folder is an item of a list, its entry an item of a list within it.
grep -q "<[uo]l" <<<"$flat" || fail "Writer holds no list: $(head -c 2000 "$work/writer.html")"
items=$(grep -o '<li' <<<"$flat" | wc -l)
[ "$items" -ge 2 ] || fail "Writer holds $items list items"
python3 - "$work/writer.html" "$inner_title" "$entry" <<'PY' || fail "the list is not nested as the folder"
import html.parser, sys
text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
class Depths(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.depth, self.found, self.text = 0, {}, ""
    def handle_starttag(self, tag, attrs):
        if tag in ("ul", "ol"): self.depth += 1
    def handle_endtag(self, tag):
        if tag in ("ul", "ol"): self.depth -= 1
    def handle_data(self, data):
        for title in sys.argv[2:]:
            if title in " ".join(data.split()) and title not in self.found:
                self.found[title] = self.depth
parser = Depths()
parser.feed(text)
inner, entry = (parser.found.get(t) for t in sys.argv[2:])
print("depths:", inner, entry)
sys.exit(0 if inner and entry and entry > inner else 1)
PY
echo "a folder pasted into Writer as a nested list"
