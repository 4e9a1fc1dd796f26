#!/usr/bin/env bash
# At the screen scales users set (125, 150 and 200 %: 120, 144 and 192 dots
# per inch), every window, dialog and box of the Windows build fits a
# 1280 × 1024 screen with its frame: the main window's two pages, the entry
# dialog, both help windows, the information message, the save and open
# dialogs and the error box. Under Wine on an X display of that size with a
# window manager (scripts/windows-tests.sh starts them), in a prefix of its
# own.
#   scale-fits.sh <Windows build folder> [dpi...]
set -uo pipefail
build=$(cd "$1" && pwd)
shift
scales=("$@")
[ ${#scales[@]} -gt 0 ] || scales=(120 144 192)
. "$(dirname "$0")/wine-env.sh"
wine_env "$build" wine-scale

fail() { echo "scale FAILED at $dpi dpi: $*"; "$wineserver" -k 2>/dev/null; exit 1; }
read -r screen_w screen_h < <(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) .*/\1 \2/p')

# has_keyboard <window>: the X server gives that window the keys (Wine takes
# the keyboard a moment after the manager has made its window active).
has_keyboard() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# named <name>: the window of that name on the screen.
named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
# fits <what> [window]: the window (the active one if none is given), frame
# included, lies on the screen.
fits() {
  local id=${2:-$(xdotool getactivewindow)} x y w h l r t b
  read -r X Y WIDTH HEIGHT < <(xwininfo -id "$id" | awk -F: '
    /Absolute upper-left X/ {x = $2} /Absolute upper-left Y/ {y = $2}
    /^ *Width/ {w = $2} /^ *Height/ {h = $2} END {print x + 0, y + 0, w + 0, h + 0}')
  # The manager's frame around the window: left, right, top, bottom.
  read -r l r t b < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\)/\1 \2 \3 \4/p')
  l=${l:-0} r=${r:-0} t=${t:-0} b=${b:-0}
  x=$((X - l)) y=$((Y - t)) w=$((WIDTH + l + r)) h=$((HEIGHT + t + b))
  printf '  %-26s %4d x %4d at %4d, %4d\n' "$1" "$w" "$h" "$x" "$y"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ] ||
    fail "$1 ($w x $h at $x, $y) does not fit the ${screen_w} x ${screen_h} screen"
}

main="Taldrin v1.0"
for dpi in "${scales[@]}"; do
  wine_dpi "$dpi"
  echo "at $dpi dpi ($((dpi * 100 / 96)) %):"
  "$wine" "$build/bin/taldrin.exe" >/dev/null 2>&1 &
  program=$!
  wait_until 60 active_is "$main" || fail "the main window did not become active"
  fits "main window, list page"
  main_id=$(named "$main")
  wait_until 20 has_keyboard "$main_id" || fail "the main window did not get the keyboard"
  xdotool key --delay 60 Tab Tab space
  wait_until 20 named "Ввод" || fail "the entry dialog did not open"
  entry=$(named "Ввод")
  fits "entry dialog" "$entry"
  xdotool windowactivate --sync "$entry"
  xdotool type --delay 40 alpha
  xdotool key --delay 60 Tab space
  wait_until 20 bash -c "! xdotool search --onlyvisible --name '^Ввод\$'" || fail "the entry dialog did not close"
  xdotool windowactivate --sync "$main_id"
  # The help windows are measured where they are and left open; the main
  # window is made active again for the keys that follow.
  xdotool key ctrl+r
  wait_until 20 named "О пересмотре" || fail "\"О пересмотре\" did not open"
  fits "\"О пересмотре\"" "$(named "О пересмотре")"
  xdotool windowactivate --sync "$main_id"
  xdotool key ctrl+a
  wait_until 20 named "О программе" || fail "\"О программе\" did not open"
  fits "\"О программе\"" "$(named "О программе")"
  xdotool windowactivate --sync "$main_id"
  xdotool key ctrl+s
  wait_until 20 active_is "Пересмотр" || fail "the information message did not open"
  fits "information message"
  xdotool key Return
  wait_until 20 active_is "$main" || fail "the information message did not close"
  list_page=$(xdotool getactivewindow getwindowgeometry | grep Geometry)
  xdotool key --delay 60 shift+Tab shift+Tab space
  # The passage moves and enlarges the window.
  wait_until 20 bash -c "[ \"\$(xdotool getactivewindow getwindowgeometry | grep Geometry)\" != '$list_page' ]" ||
    fail "the tree page did not come"
  fits "main window, tree page"
  xdotool key ctrl+s
  wait_until 20 active_is_not "$main" || fail "the save dialog did not open"
  fits "save dialog"
  xdotool key Escape
  wait_until 20 active_is "$main" || fail "the save dialog did not close"
  xdotool key ctrl+o
  wait_until 20 active_is_not "$main" || fail "the open dialog did not open"
  fits "open dialog"
  xdotool key Home shift+End
  xdotool type --delay 30 'C:\none.rep'
  xdotool key Return
  wait_until 20 active_is "Пересмотр" || fail "the error box did not open"
  fits "error box"
  xdotool key Return
  wait_until 20 active_is "$main" || fail "the error box did not close"
  xdotool key ctrl+x
  wait_until 20 bash -c "! kill -0 $program" || fail "Ctrl+X did not end the program"
  "$wineserver" -w
done
echo "every window fits at ${scales[*]} dpi"
