#!/usr/bin/env bash
# The Windows installer as a user meets it, under Wine on an X display with
# a window manager (scripts/windows-tests.sh starts them): installs
# taldrin-1.0-win64-setup.exe silently, checks that every Start-menu
# shortcut names a file that is there, starts the program through its
# Start-menu entry "Пересмотр", types a run by keys (two rows, "Далее >>",
# Ins, Shift+Ins) and saves and opens through the system's file dialogs:
# a cancel, a bare name where the dialog first opens (never the install
# folder), a folder typed and entered, then a name in it, an open of that
# file and a save of it again. The saved bytes must equal what the Linux
# program saves for the same tree. Then uninstalls and checks that nothing
# of the program is left: files, Start menu, registry.
#   installer-road.sh <Windows build folder> <Linux taldrin binary> [dpi]
# [dpi] runs it at another screen scale (144 is 150 %), in a prefix of its
# own. The manifest of the installed program must name amd64, Windows 10/11
# and long paths.
set -uo pipefail
build=$(cd "$1" && pwd) linux_program=$2 dpi=${3:-96}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
if [ "$dpi" = 96 ]; then
  wine_env "$build"
else
  wine_env "$build" "wine-$dpi"
  wine_dpi "$dpi"
fi

fail() { echo "installer road FAILED: $*"; "$wineserver" -k 2>/dev/null; exit 1; }
main="Taldrin v1.0"

# The tree both programs get: two rows, "Далее >>", a root and a sub-item.
build_tree() {
  wait_until 60 active_is "$main" || fail "the main window did not become active"
  xdotool key --delay 60 Tab Tab
  for row in alpha bravo; do
    xdotool key space
    wait_until 20 active_is "Ввод" || fail "the entry dialog did not open"
    xdotool type --delay 40 "$row"
    xdotool key --delay 60 Tab space
    wait_until 20 active_is "$main" || fail "the entry dialog did not close"
  done
  xdotool key --delay 60 shift+Tab shift+Tab space Down Insert shift+Insert
}

# dialog <ctrl+s|ctrl+o> <what the dialog is for>: opens the file dialog.
dialog() {
  xdotool key "$1"
  wait_until 20 active_is_not "$main" || fail "the $2 dialog did not open"
}
# answer <text>: replaces what the dialog's name field holds and presses Enter.
answer() {
  xdotool key Home shift+End
  xdotool type --delay 30 "$1"
  xdotool key Return
}
# saved <folder> <name>: the file a save of <name> wrote there. The save
# command adds ".rep", and Wine's save dialog adds the filter's ".rep" to a
# name typed without it (Windows' adds nothing), so "name" comes out as
# name.rep or name.rep.rep.
saved() { ls -d "$1/$2.rep" "$1/$2.rep.rep" 2>/dev/null | head -1; }
export -f saved
back_in_main() { wait_until 20 active_is "$main" || fail "the main window did not come back after $1"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
setup="$build/packages/taldrin-1.0-win64-setup.exe"
[ -f "$setup" ] || fail "no installer at $setup"
drive_c=$WINEPREFIX/drive_c
installed="$drive_c/Program Files/Taldrin"
(cd "$WINEPREFIX" && find drive_c -path drive_c/users -prune -o -print | sort) >"$work/before"

# Qt's dialogs keep their folders under QtProject in the registry; the
# program must leave nothing there (a test program may have).
"$wine" reg delete 'HKCU\Software\QtProject' /f >/dev/null 2>&1
"$wine" "$setup" /S || fail "the installer failed"
"$wineserver" -w
[ -f "$installed/taldrin.exe" ] || fail "taldrin.exe not installed in $installed"
# The manifest Windows reads from the program.
grep -q 'processorArchitecture="amd64"' "$installed/taldrin.exe" ||
  fail "the program's manifest does not name amd64"
grep -q '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' "$installed/taldrin.exe" ||
  fail "the program's manifest does not name Windows 10/11 as supported"
grep -q '<longPathAware[^>]*>true</longPathAware>' "$installed/taldrin.exe" ||
  fail "the program's manifest does not declare long paths"
menu=$(cd "$drive_c" && find . -path '*Start Menu*' -name 'Пересмотр.lnk' | head -1)
[ -n "$menu" ] || fail "no Start-menu entry \"Пересмотр\""
echo "installed: Program Files/Taldrin, Start menu: ${menu#./}"
# Every shortcut of the program's Start-menu folder names a file that is there.
for link in "$drive_c/$(dirname "$menu")"/*.lnk; do
  target=$(python3 "$here/lnk-target.py" "$link") || fail "cannot read $link"
  unix=$drive_c/$(printf '%s' "${target#[Cc]:\\}" | tr '\\' /)
  [ -f "$unix" ] || fail "the shortcut $(basename "$link") names $target, which is not there"
  echo "shortcut $(basename "$link") -> $target"
done

# Wine links the user's folders to the Linux home; where the save dialog
# first opens (Wine: the desktop) becomes a folder of the prefix's own, so
# that the road writes nothing into the home.
desktop=$drive_c/users/$(id -un)/Desktop
if [ -L "$desktop" ]; then rm "$desktop" && mkdir "$desktop"; fi
# Started as the Start menu starts it: the shell opens the shortcut.
mkdir -p "$drive_c/road"
"$wine" start /unix "$drive_c/$menu" >"$work/windows.log" 2>&1
build_tree
program=$(xdotool getactivewindow getwindowpid 2>/dev/null)
tr '\0' ' ' <"/proc/$program/cmdline" 2>/dev/null | grep -qi 'Program Files\\Taldrin\\taldrin.exe' ||
  fail "the window is not the installed program's: $(tr '\0' ' ' <"/proc/$program/cmdline" 2>/dev/null)"
# A cancelled save writes nothing.
dialog ctrl+s save
xdotool key Escape
back_in_main "a cancel"
# The first save, a bare name: it lands where the dialog first opens, which
# is not the install folder (the shortcut's working folder).
dialog ctrl+s save
answer first
wait_until 20 bash -c "find '$drive_c/users' -name 'first.rep*' | grep -q ." ||
  fail "a bare name was not saved where the dialog opened$(ls "$installed"/first* 2>/dev/null | sed 's/^/: in the install folder /')"
back_in_main "the first save"
[ -z "$(saved "$installed" first)" ] || fail "the save dialog opened in the install folder"
echo "first save: $(cd "$drive_c" && find users -name 'first.rep*')"
# A folder typed and entered, then a name in it.
dialog ctrl+s save
answer 'C:\road'
answer road
wait_until 20 bash -c "[ -s \"\$(saved '$drive_c/road' road)\" ]" || fail "nothing was saved in C:\\road"
road=$(saved "$drive_c/road" road)
back_in_main "saving into a typed folder"
# The file opened again and saved once more gives the same bytes.
dialog ctrl+o open
answer "C:\\road\\$(basename "$road")"
back_in_main "the open"
dialog ctrl+s save
answer 'C:\road\again'
wait_until 20 bash -c "[ -s \"\$(saved '$drive_c/road' again)\" ]" || fail "nothing was saved as again"
back_in_main "the last save"
xdotool key ctrl+x
wait_until 20 bash -c "! kill -0 $program" || fail "Ctrl+X did not end the program"
"$wineserver" -w
cmp "$road" "$(saved "$drive_c/road" again)" || fail "the opened file saved again differs"
[ "$(ls "$drive_c/road" | wc -l)" = 2 ] || fail "other files in C:\\road: $(ls "$drive_c/road")"

QT_QPA_PLATFORM=xcb "$linux_program" >"$work/linux.log" 2>&1 &
program=$!
build_tree
xdotool key ctrl+s
wait_until 20 active_is_not "$main" || fail "the Linux save dialog did not open"
xdotool type --delay 30 "$work/road.rep"
xdotool key Return
wait_until 20 test -s "$work/road.rep" || fail "the Linux program saved nothing"
wait_until 20 active_is "$main" || fail "the Linux main window did not come back"
xdotool key ctrl+x
wait_until 20 bash -c "! kill -0 $program" || fail "Ctrl+X did not end the Linux program"

cmp "$road" "$work/road.rep" ||
  fail "the Windows program saved other bytes than the Linux program: $(od -c "$road" | head -5)"
echo "saved bytes equal to the Linux program's ($(stat -c %s "$work/road.rep") bytes)"
rm -rf "$drive_c/road"
find "$drive_c/users" -name 'first.rep*' -delete

"$wine" "C:\\Program Files\\Taldrin\\Uninstall.exe" /S || fail "the uninstaller failed"
"$wineserver" -w
(cd "$WINEPREFIX" && find drive_c -path drive_c/users -prune -o -print | sort) >"$work/after"
left=$(comm -13 "$work/before" "$work/after")
[ -z "$left" ] || fail "left behind after uninstalling: $left"
users_left=$(cd "$drive_c/users" && find . -iname '*taldrin*' -o -iname '*Пересмотр*')
[ -z "$users_left" ] || fail "left in the user folders: $users_left"
# Qt's file dialog would keep its folders under QtProject.
registry=$(grep -il 'taldrin\|QtProject' "$WINEPREFIX"/*.reg)
[ -z "$registry" ] || fail "the registry still names the program: $(grep -i 'taldrin\|QtProject' "$WINEPREFIX"/*.reg | head -5)"
echo "uninstalled: nothing left"
