#!/usr/bin/env bash
# Builds Taldrin for Windows (scripts/windows-build.sh: Qt from Debian's
# source, cached outside the clone; the program, its tests and its two
# packages) and tests it under Wine on an X server of its own with openbox:
# every test program of the build (the core and the widget tests, on Qt's
# windows platform), every window at 125, 150 and 200 % against a 1280 × 1024
# screen, then the installer road (install, a run started from the Start
# menu and saved through the system's file dialogs, whose saved file must
# equal the Linux program's, uninstall leaving nothing).
# Needs the Linux build (scripts/setup.sh) for that comparison. Fails when
# any part fails.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== Windows (MinGW-w64 + Wine) =="
started=$(date +%s)
scripts/install-packages.sh wine64 xvfb openbox x11-utils xdotool
scripts/windows-build.sh
echo "Windows build ready after $(( $(date +%s) - started )) s"

status=0
tests/x11/run-under-wm.sh openbox one tests/windows/run-tests.sh build-windows || status=1
echo "Windows tests done after $(( $(date +%s) - started )) s"
tests/x11/run-under-wm.sh openbox one tests/windows/scale-fits.sh build-windows || status=1
echo "Windows scale test done after $(( $(date +%s) - started )) s"
tests/x11/run-under-wm.sh openbox one tests/windows/installer-road.sh build-windows build/shell/taldrin || status=1
echo "Windows (MinGW-w64 + Wine) done in $(( $(date +%s) - started )) s"
exit "$status"
