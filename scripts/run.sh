#!/usr/bin/env bash
# Installs what is missing, builds Taldrin and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh -DTALDRIN_TESTS=OFF -DTALDRIN_BENCH=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" = "" ]; then
  echo "Taldrin is a desktop program and needs a display, but none is set (DISPLAY is empty)."
  echo "To run it on a virtual display:  xvfb-run -a -s '-screen 0 1280x1024x24' build/shell/taldrin"
  exit 1
fi
exec build/shell/taldrin
