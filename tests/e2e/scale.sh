#!/usr/bin/env bash
# The installed program on a laptop's 1366 x 768 screen: as it comes (scale 1, FontSize=10), with
# large text (FontSize=20), and on a screen of twice the pixels scaled by 2 (QT_SCALE_FACTOR=2)
# with large text. Each time the window lies wholly on the screen and every button of its bars is
# shown inside it (read over AT-SPI where the window draws them); that each caption fits its
# button is the window test's (gui_test_AccessibilityScaled). A screenshot of each stays in
# $KAVREL_SHOTS when that is set.
set -euo pipefail
. "$(dirname "$0")/lib/desktop.bash"
build=$1
source=$2
begin_check scale
wm=""
end_scale() {
  [ -n "$program" ] && kill -9 "$program" 2>/dev/null || true
  program=""
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  end_accessibility_bus
  end_check
}
trap end_scale EXIT

"$source/scripts/deploy.sh" "$build" "$work/deploy"
deploy=$work/deploy
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-/tmp/kavrel-firebird-$(id -u)}

check_screen() { # name screen scale font-size
  local name=$1 screen=$2 scale=$3 size=$4 width height
  width=${screen%x*}
  height=${screen#*x}
  start_display "$screen"
  start_window_manager
  start_accessibility_bus
  printf '[Main]\r\nIsFirstStart=0\r\nFontSize=%s\r\n' "$size" >"$deploy/Project/kavrel.ini"
  QT_SCALE_FACTOR=$scale QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$deploy/Project/kavrel" \
    >"$work/kavrel.log" 2>&1 &
  program=$!
  appears "^$caption\$" "the directory window ($name)"
  window=$shown
  # The window moves into the screen's corner once it is up.
  sleep 1.5
  if [ -n "${KAVREL_SHOTS:-}" ]; then
    mkdir -p "$KAVREL_SHOTS"
    import -window root "$KAVREL_SHOTS/scale-$name.png"
  fi
  # Where the window's own pixels are, as the X server has them (xdotool counts a reparenting
  # window manager's frame offset twice).
  local info
  info=$(xwininfo -id "$window")
  X=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  Y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
  HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
  [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$width" ] &&
    [ $((Y + HEIGHT)) -le "$height" ] ||
    fail "$name: the window ($WIDTH x $HEIGHT at $X,$Y) leaves the $screen screen"
  local cut
  # The program reports its buttons in its own pixels, before the scale.
  cut=$(/usr/bin/python3 "$source/tests/e2e/lib/atspi.py" outside $((X / scale)) $((Y / scale)) \
    $((WIDTH / scale)) $((HEIGHT / scale)) \
    Скопировать Выйти Войти Создать Изменить Удалить Найти "Сайт http://www.kirven.ru" Помощь \
    Вверх Вниз "Экспорт/импорт записей" "Перенос слов" "Надписи к кнопкам") ||
    fail "$name: buttons cut off:"$'\n'"$cut"
  kill -9 "$program" 2>/dev/null || true
  program=""
  kill "$wm" 2>/dev/null || true
  wm=""
  end_accessibility_bus
  kill "$xvfb" 2>/dev/null || true
  xvfb=""
  sleep 0.5
}

check_screen plain 1366x768 1 10
check_screen large-text 1366x768 1 20
check_screen scaled 2732x1536 2 20
echo "scale: the window fits the screen and no caption is cut at scale 1 and 2, FontSize 10 and 20"
