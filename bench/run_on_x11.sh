#!/bin/sh
# Runs a benchmark on the X11 platform: a private Xvfb with a
# window manager, the program on Qt's xcb platform, both stopped at the end.
#   bench/run_on_x11.sh <program> [arguments]
set -eu
program=${1:?program}
shift

fd_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
xvfb=$!
wm=
cleanup() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -f "$fd_file"
}
trap cleanup EXIT INT TERM

# Xvfb writes its display number once it accepts clients.
for _ in $(seq 100); do
    [ -s "$fd_file" ] && break
    sleep 0.1
done
DISPLAY=:$(head -n1 "$fd_file")
export DISPLAY
openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5

QT_QPA_PLATFORM=xcb "$program" "$@"
