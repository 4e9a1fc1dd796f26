#!/usr/bin/env bash
# Installs what is missing, builds Taldrin with its tests and runs them all
# headless, then the Windows file layer's tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh -DTALDRIN_TESTS=ON -DTALDRIN_BENCH=ON
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
cd .. && scripts/windows-tests.sh
