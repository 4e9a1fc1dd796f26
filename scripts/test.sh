#!/usr/bin/env bash
# Installs what is missing, builds Taldrin with its tests, runs the Windows
# file layer's tests under Wine, builds and tests it on Debian 13 in a root of
# its own (scripts/debian13-tests.sh), then every other test through ctest
# (offscreen, and on X servers of their own under two window managers), so
# that the run ends with ctest's summary. Fails when any part fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh -DTALDRIN_TESTS=ON -DTALDRIN_BENCH=ON
status=0
scripts/windows-tests.sh || status=$?
scripts/debian13-tests.sh || status=$?
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)") || status=$?
exit "$status"
