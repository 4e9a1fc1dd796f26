#!/bin/sh
# Runs the window-showing benchmark on the X11 platform (see ../run_on_x11.sh).
#   bench/shell/run_on_x11.sh <build dir>
set -eu
build=${1:?build directory}
shift
exec "$(dirname "$0")/../run_on_x11.sh" "$build/bench/shell/show_bench" "$@"
