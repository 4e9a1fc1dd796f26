#!/usr/bin/env bash
# Start time and memory of Taldrin for Linux and for Windows under Wine, each
# beside what comes before any of the program's own work: an empty Qt window
# (Qt's cost) and, under Wine, an empty Win32 window (Wine's cost). Start
# time is from the command to the program's window being on the screen
# (mapped, found by its name); memory is taken a second later: the
# program's own process (PSS, and RSS) and, under Wine, Wine's processes
# around it (wineserver, services, explorer...; PSS).
#
# Under Wine each case runs warm (the prefix's server and services already
# running, as Windows' are) and cold (all of Wine started for the one run).
# Run it on an X display with a window manager:
#   bench/run_on_x11.sh bench/startup/start_times.sh <Linux build> <Windows build> [runs]
# Needs the Windows build's Qt (its CMakeCache names it) and MinGW-w64 to
# build the two probes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
linux_build=$(cd "$1" && pwd) windows_build=$(cd "$2" && pwd) runs=${3:-7}
. "$here/../../tests/windows/wine-env.sh"
wine_env "$windows_build" wine-bench

work=$(mktemp -d)
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT

# The probes, the Qt one next to the program's own runtime (the same DLLs
# and plugins). Without a Windows build only Wine's own cost is measured.
mkdir "$work/win"
x86_64-w64-mingw32-gcc -O2 -municode -mwindows -o "$work/win/win32_probe.exe" "$here/win32_probe.c"
qt_windows=$(sed -n 's|^Qt6_DIR:[A-Z]*=\(.*\)/lib/cmake/Qt6$|\1|p' "$windows_build/CMakeCache.txt" 2>/dev/null || true)
if [ -n "$qt_windows" ] && [ -f "$windows_build/bin/taldrin.exe" ]; then
  cp -r "$windows_build"/bin/*.dll "$windows_build"/bin/qt.conf "$windows_build"/bin/platforms "$work/win/"
  x86_64-w64-mingw32-g++-posix -O2 -std=c++20 -mwindows -o "$work/win/qt_probe.exe" "$here/qt_probe.cpp" \
    -I"$qt_windows/include" -I"$qt_windows/include/QtCore" -I"$qt_windows/include/QtGui" \
    -I"$qt_windows/include/QtWidgets" -L"$qt_windows/lib" -lQt6Widgets -lQt6Gui -lQt6Core
else
  echo "no Windows build of Taldrin in $windows_build: Wine's own cost only"
fi
g++ -O2 -std=c++20 -fPIC -o "$work/qt_probe" "$here/qt_probe.cpp" $(pkg-config --cflags --libs Qt6Widgets)

now() { date +%s%N; }
# PSS and RSS of one process, in kB.
memory_of() { awk '/^Pss:/ {p = $2} /^Rss:/ {r = $2} END {print p + 0, r + 0}' "/proc/$1/smaps_rollup" 2>/dev/null || echo "0 0"; }
# PSS of Wine's processes of this prefix other than <pid>, in kB.
wine_memory_besides() {
  local total=0 pid
  for pid in $(pgrep -u "$(id -u)"); do
    [ "$pid" = "$1" ] && continue
    tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qx "WINEPREFIX=$WINEPREFIX" || continue
    total=$((total + $(memory_of "$pid" | cut -d' ' -f1)))
  done
  echo "$total"
}

# measure <label> <window name> <wine|linux> <command...>
measure() {
  local label=$1 name=$2 kind=$3 times=() pss=() rss=() around=() i start id pid
  shift 3
  for ((i = 0; i < runs; i++)); do
    if [ "$kind" = cold ]; then "$wineserver" -k 2>/dev/null || true; "$wineserver" -w; fi
    start=$(now)
    "$@" >/dev/null 2>&1 &
    id=
    until id=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -1) && [ -n "$id" ]; do
      [ $(( ($(now) - start) / 1000000000 )) -lt 60 ] || { echo "$label: no window after 60 s"; exit 1; }
    done
    times+=($(( ($(now) - start) / 1000000 )))
    sleep 1
    pid=$(xdotool getwindowpid "$id")
    read -r p r < <(memory_of "$pid")
    pss+=($((p / 1024))) rss+=($((r / 1024)))
    [ "$kind" = linux ] || around+=($(( $(wine_memory_besides "$pid") / 1024 )))
    kill "$pid"
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
    while xdotool search --onlyvisible --name "^$name\$" >/dev/null 2>&1; do sleep 0.05; done
  done
  median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
  range() { printf '%s\n' "$@" | sort -n | sed -n '1p;$p' | paste -sd-; }
  printf '| %-34s | %5s ms (%s) | %4s / %4s MB |' "$label" "$(median "${times[@]}")" "$(range "${times[@]}")" \
    "$(median "${pss[@]}")" "$(median "${rss[@]}")"
  if [ ${#around[@]} -gt 0 ]; then printf ' %4s MB |\n' "$(median "${around[@]}")"; else printf ' – |\n'; fi
}

echo "$runs runs each; medians, start range in brackets"
echo "| case | start | program PSS / RSS | Wine's processes PSS |"
echo "|---|---|---|---|"
measure "Linux: empty Qt window" probe linux "$work/qt_probe"
measure "Linux: Taldrin" "Taldrin v1.0" linux env QT_QPA_PLATFORM=xcb "$linux_build/shell/taldrin"
# Warm: the prefix's server stays, and a first run starts its services.
"$wineserver" -p
"$wine" "$work/win/win32_probe.exe" >/dev/null 2>&1 &
until id=$(xdotool search --onlyvisible --name '^probe$' 2>/dev/null | head -1) && [ -n "$id" ]; do sleep 0.1; done
kill "$(xdotool getwindowpid "$id")"
sleep 2
for mode in wine cold; do
  shown=$( [ $mode = wine ] && echo warm || echo cold)
  measure "Wine $shown: empty Win32 window" probe $mode "$wine" "$work/win/win32_probe.exe"
  if [ -f "$work/win/qt_probe.exe" ]; then
    measure "Wine $shown: empty Qt window" probe $mode "$wine" "$work/win/qt_probe.exe"
    measure "Wine $shown: Taldrin" "Taldrin v1.0" $mode "$wine" "$windows_build/bin/taldrin.exe"
  fi
done
