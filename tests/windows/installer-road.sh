#!/usr/bin/env bash
# The Windows installer as a user meets it, under Wine on an X display with
# a window manager (scripts/windows-tests.sh starts them): installs
# taldrin-1.0-win64-setup.exe silently, starts the installed program from its
# Start-menu folder's target, types a short run by keys (two rows, "Далее >>",
# Ins, Shift+Ins, Ctrl+S to a path, Ctrl+X), compares the saved bytes with
# what the Linux program saves for the same keys, then uninstalls and checks
# that nothing of the program is left: files, Start menu, registry.
#   installer-road.sh <Windows build folder> <Linux taldrin binary>
# The manifest of the installed program must name amd64.
set -uo pipefail
build=$(cd "$1" && pwd) linux_program=$2
. "$(dirname "$0")/wine-env.sh"
wine_env "$build"

fail() { echo "installer road FAILED: $*"; "$wineserver" -k 2>/dev/null; exit 1; }
# wait_until <seconds> <command...>: the state a step waits for.
wait_until() {
  local end=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt "$end" ] || return 1
    sleep 0.1
  done
}
active_name() { xdotool getactivewindow getwindowname 2>/dev/null; }
active_is() { [ "$(active_name)" = "$1" ]; }
active_is_not() { [ "$(active_name)" != "$1" ]; }

# The keys of the run; the save dialog gets <path>.
road() {  # road <path typed into the save dialog> <file that appears>
  local main="Taldrin v1.0"
  wait_until 60 active_is "$main" || fail "the main window did not become active"
  xdotool key --delay 60 Tab Tab
  for row in alpha bravo; do
    xdotool key space
    wait_until 20 active_is "Ввод" || fail "the entry dialog did not open"
    xdotool type --delay 40 "$row"
    xdotool key --delay 60 Tab space
    wait_until 20 active_is "$main" || fail "the entry dialog did not close"
  done
  xdotool key --delay 60 shift+Tab shift+Tab space Down Insert shift+Insert ctrl+s
  wait_until 20 active_is_not "$main" || fail "the save dialog did not open"
  xdotool type --delay 30 "$1"
  xdotool key Return
  wait_until 20 test -s "$2" || fail "nothing was saved to $2"
  wait_until 20 active_is "$main" || fail "the main window did not come back"
  xdotool key ctrl+x
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
setup="$build/packages/taldrin-1.0-win64-setup.exe"
[ -f "$setup" ] || fail "no installer at $setup"
installed="$WINEPREFIX/drive_c/Program Files/Taldrin"
(cd "$WINEPREFIX" && find drive_c -path drive_c/users -prune -o -print | sort) >"$work/before"

"$wine" "$setup" /S || fail "the installer failed"
"$wineserver" -w
[ -f "$installed/taldrin.exe" ] || fail "taldrin.exe not installed in $installed"
# The manifest Windows reads from the program names its architecture.
grep -q 'processorArchitecture="amd64"' "$installed/taldrin.exe" ||
  fail "the program's manifest does not name amd64"
menu=$(cd "$WINEPREFIX/drive_c" && find . -path '*Start Menu*' -name 'Пересмотр.lnk' | head -1)
[ -n "$menu" ] || fail "no Start-menu entry \"Пересмотр\""
echo "installed: Program Files/Taldrin, Start menu: ${menu#./}"

"$wine" "C:\\Program Files\\Taldrin\\taldrin.exe" >"$work/windows.log" 2>&1 &
program=$!
road 'C:\road.rep' "$WINEPREFIX/drive_c/road.rep"
wait_until 20 bash -c "! kill -0 $program" || fail "Ctrl+X did not end the program"
"$wineserver" -w

QT_QPA_PLATFORM=xcb "$linux_program" >"$work/linux.log" 2>&1 &
program=$!
road "$work/road.rep" "$work/road.rep"
wait_until 20 bash -c "! kill -0 $program" || fail "Ctrl+X did not end the Linux program"

cmp "$WINEPREFIX/drive_c/road.rep" "$work/road.rep" ||
  fail "the Windows program saved other bytes than the Linux program: $(od -c "$WINEPREFIX/drive_c/road.rep" | head -5)"
echo "saved bytes equal to the Linux program's ($(stat -c %s "$work/road.rep") bytes)"
rm -f "$WINEPREFIX/drive_c/road.rep"

"$wine" "C:\\Program Files\\Taldrin\\Uninstall.exe" /S || fail "the uninstaller failed"
"$wineserver" -w
(cd "$WINEPREFIX" && find drive_c -path drive_c/users -prune -o -print | sort) >"$work/after"
left=$(comm -13 "$work/before" "$work/after")
[ -z "$left" ] || fail "left behind after uninstalling: $left"
users_left=$(cd "$WINEPREFIX/drive_c/users" && find . -iname '*taldrin*' -o -iname '*Пересмотр*')
[ -z "$users_left" ] || fail "left in the user folders: $users_left"
registry=$(grep -il 'taldrin' "$WINEPREFIX"/*.reg)
[ -z "$registry" ] || fail "the registry still names the program: $(grep -i taldrin "$WINEPREFIX"/*.reg | head -5)"
echo "uninstalled: nothing left"
