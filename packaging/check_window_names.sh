#!/usr/bin/env bash
# ctest: starts the program on an X server of its own and reads the names a
# task bar shows and groups its main window by: WM_CLASS (matched to the
# launcher's StartupWMClass), the caption _NET_WM_NAME and the icon name
# _NET_WM_ICON_NAME.
#   check_window_names.sh PROGRAM DESKTOP_FILE XVFB XPROP
set -euo pipefail
program=$1 desktop=$2 xvfb=$3 xprop=$4
xwininfo=$(dirname "$xprop")/xwininfo
for tool in "$xvfb" "$xprop" "$xwininfo"; do
  [ -x "$tool" ] || { echo "missing $tool (Debian packages xvfb and x11-utils)"; exit 1; }
done
export LC_ALL=C.UTF-8

work=$(mktemp -d)
server=0 app=0
cleanup() {
  [ "$app" -eq 0 ] || kill "$app" 2>/dev/null || true
  [ "$server" -eq 0 ] || kill "$server" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 10 s for a command to succeed.
until_true() {
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  echo "timed out: $*"
  return 1
}

"$xvfb" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
until_true test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"

HOME="$work/home" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$program" 2>"$work/program.log" &
app=$!
main_window() { "$xwininfo" -root -children | grep -F '"Taldrin v1.0"' | awk '{print $1}' | head -1; }
shown() { [ -n "$(main_window)" ]; }
until_true shown
window=$(main_window)

property() { "$xprop" -id "$window" "$1" | sed 's/^[^=]*= //'; }
failed=0
expect() {  # NAME ACTUAL EXPECTED
  if [ "$2" = "$3" ]; then
    echo "$1 = $2"
  else
    echo "$1 = $2, expected $3"
    failed=1
  fi
}

launcher_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
expect WM_CLASS "$(property WM_CLASS)" "\"taldrin\", \"$launcher_class\""
expect _NET_WM_NAME "$(property _NET_WM_NAME)" '"Taldrin v1.0"'
expect _NET_WM_ICON_NAME "$(property _NET_WM_ICON_NAME)" '"Пересмотр"'
expect "launcher Name" "$(sed -n 's/^Name=//p' "$desktop")" "Пересмотр"
exit $failed
