#!/usr/bin/env bash
# The installed program as a screen reader user meets it: read over AT-SPI, driven by keys alone
# under a window manager. The bars, the list's rows and the status texts carry the names of the
# table below; the list's menu opens with Shift+F10 and holds copy, undo and redo with their
# keys; Tab reaches the help button, whose menu opens with Space and leads to the About window
# (which names the package's version) and to the connection dialog (named fields, Tab in
# reading order); a question box is named and read. A screenshot of each step stays in
# $KAVREL_SHOTS when that is set.
set -euo pipefail
. "$(dirname "$0")/lib/desktop.bash"
build=$1
source=$2
begin_desktop_check access
# Every "role|name|description" line of the table is an object of the program.
expect_objects() { # what table-file
  local missing
  missing=$(atspi expect "$2") || fail "$1: not read as expected:"$'\n'"$missing"
}
# The object that has the keyboard is the one named.
expect_focus() { # role|name
  local now
  now=$(atspi focused)
  [ "$now" = "$1" ] || fail "the keyboard is at '$now', not at '$1'"
}
expect_menu() { # what expected-lines keys...
  local now what=$1 wanted=$2
  shift 2
  now=$(atspi menu-after "$@") || fail "$what did not open"
  [ "$now" = "$wanted" ] || fail "$what reads"$'\n'"$now"$'\n'"not"$'\n'"$wanted"
}

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$deploy/Project/kavrel" >"$work/kavrel.log" 2>&1 &
program=$!
appears "^$caption\$" "the directory window"
window=$shown
focus_window
has_keyboard "$window" "the directory window"

# ---- Names: bars, rows, status texts ----
cat >"$work/window.txt" <<'EOF'
tool bar|Команды|
push button|Скопировать|Скопировать в буфер обмена для вставки в документ (Ctrl+C)
push button|Выйти|Выйти из папки (Backspace)
push button|Войти|Войти в папку (Enter)
push button|Создать|Создать запись в текущей папке (Ins)
push button|Изменить|Изменить запись (F2)
push button|Удалить|Удалить запись из справочника (F8)
push button|Найти|Найти запись во всем справочнике (Ctrl+F)
push button|Сайт http://www.kirven.ru|Посмотреть что нового на сайте Кирвен
push button|Помощь|Справка, лицензионное соглашение, о программе, подключение к базе данных, резервные копии, поверх других окон
tree|Записи папки|*
table cell|Папка, Цели и задачи курса, 2 записи|
table cell|Папка, Формы контроля, 5 записей|
table cell|Запись, Программа рассчитана на 68 часов (2 часа в неделю).|
tool bar|Строка состояния|
label|Кол-во: 7|Количество записей в текущей папке
push button|Вверх|Переместить запись вверх (Ctrl+Up)
push button|Вниз|Переместить запись вниз (Ctrl+Down)
push button|Экспорт/импорт записей|Экспорт/импорт записей
check box|Перенос слов|Перенос слов
check box|Надписи к кнопкам|Надписи к кнопкам
EOF
expect_objects "the directory window" "$work/window.txt"
expect_focus "table cell|Папка, Цели и задачи курса, 2 записи"
shot window

# The copy's message is read whole, however it is shortened on screen.
press ctrl+c
cat >"$work/copied.txt" <<'EOF'
label|Скопировано: Цели и задачи курса|*
EOF
expect_objects "the status after a copy" "$work/copied.txt"

# ---- The list's menu from the keyboard ----
expect_menu "the list's menu" "Копировать|Ctrl+C|on
Копировать списком|Ctrl+Shift+C|on
Копировать списком с описаниями||on
Вырезать|Ctrl+X|on
Вставить|Ctrl+V|off
Удалить|F8|on
Очистить корзину||off
Отменить|Ctrl+Z|off
Повторить|Ctrl+Y|off" shift+F10
shot list-menu
press Escape

# ---- Tab to the help button, its menu, About ----
press shift+Tab
expect_focus "push button|Помощь"
shot help-button
expect_menu "the help menu" "Справка|F1|on
Лицензионное соглашение||on
О программе||on
Подключение к базе данных...||on
Резервные копии...||on
Перевести справочник в Юникод...||on
Поверх других окон||on" space
shot help-menu
# The menu opens with nothing chosen: Down goes to the first entry.
press Down Down Down Return
version=$(sed -n 's/^project(kavrel VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
about=$(atspi window "О программе. ТАЛВЕР-ГЕМ: Справочник формулировок")
shot about
grep -qx "label|Версия $version|" <<<"$about" || fail "About does not name version $version:"$'\n'"$about"
grep -q "^label|Сайт программы: " <<<"$about" || fail "About's site link has no name:"$'\n'"$about"
press Escape

# ---- The connection dialog: names and Tab order ----
# The keyboard is back at the help button.
expect_focus "push button|Помощь"
press space Down Down Down Down Return
dialog=$(atspi window "Подключение к базе данных")
shot connection
for wanted in "radio button|Локальный файл|" "radio button|Сервер|" "text|Сервер:|" "text|Порт:|3050" \
  "text|База данных:|путь к файлу на сервере или псевдоним" "text|Пользователь:|" \
  "password text|Пароль:|" "check box|Запомнить пароль|" "push button|Подключиться|" \
  "push button|Отмена|"; do
  grep -qxF "$wanted" <<<"$dialog" || fail "the connection dialog lacks $wanted:"$'\n'"$dialog"
done
# The local file is chosen; the arrow key chooses the server, whose fields then take the
# keyboard in order, and the buttons after them.
expect_focus "radio button|Локальный файл"
press Down
expect_focus "radio button|Сервер"
order=""
for _ in 1 2 3 4 5 6 7 8; do
  press Tab
  order+="$(atspi focused)"$'\n'
done
expected="text|Сервер:
text|Порт:
text|База данных:
text|Пользователь:
password text|Пароль:
check box|Запомнить пароль
push button|Подключиться
push button|Отмена
"
[ "$order" = "$expected" ] || fail "Tab in the connection dialog goes"$'\n'"$order"
press Escape

# ---- A question box: named in Russian, its text read ----
focus_window
press Delete
box=$(atspi window "Вопрос")
shot question
grep -q "^alert|Вопрос|Удалить " <<<"$box" || fail "the question box reads:"$'\n'"$box"
grep -qx "push button|OK|" <<<"$box" || fail "the question box has no OK:"$'\n'"$box"
grep -qx "push button|Cancel|" <<<"$box" || fail "the question box has no Cancel:"$'\n'"$box"
press Escape

xdotool key ctrl+w
ended "$program" 10 || fail "Ctrl+W did not end the program"
program=""
echo "access: names, menus, Tab order, About's version, connection dialog and question box read as expected"
