#!/bin/sh
# Runs the tree page benchmark on the X11 platform (see ../run_on_x11.sh).
#   bench/tree/run_on_x11.sh <build dir> [case]
set -eu
build=${1:?build directory}
shift
exec "$(dirname "$0")/../run_on_x11.sh" "$build/bench/tree/tree_bench" "$@"
