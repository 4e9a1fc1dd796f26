#!/usr/bin/env bash
# Installs what is missing, builds Taldrin with its tests, runs the Windows
# file layer's tests under Wine, builds and tests it on Debian 13 in a root of
# its own (scripts/debian13-tests.sh), then every other test through ctest
# (offscreen, and on X servers of their own under two window managers), so
# that the run ends with ctest's summary. Fails when any part fails.
set -euo pipefail
cd "$(dirname "$0")/.."

# Making the Debian 13 root waits mostly on the mirror and the disk, the
# builds on the processor: on a machine where it is not made yet, it is made
# while the program (and Qt for Windows) are built, not after. Its output is
# shown when the Debian 13 part starts.
scripts/install-packages.sh debootstrap util-linux
[ "$(id -u)" -eq 0 ] || sudo -v
mkdir -p build
root_log=build/debian13-root.log
scripts/debian13-tests.sh --root-only >"$root_log" 2>&1 &
root_job=$!
trap 'kill "$root_job" 2>/dev/null || true' EXIT

scripts/setup.sh -DTALDRIN_TESTS=ON -DTALDRIN_BENCH=ON
status=0
scripts/windows-tests.sh || status=$?
root_status=0
wait "$root_job" || root_status=$?
cat "$root_log"
if [ "$root_status" -eq 0 ]; then
  scripts/debian13-tests.sh || status=$?
else
  echo "Debian 13: the root could not be made"
  status=$root_status
fi
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)") || status=$?
exit "$status"
