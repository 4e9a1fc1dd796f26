#!/usr/bin/env bash
# Runs every test program of a Windows build (build/bin/*_tests.exe) under
# Wine, the widget tests on Qt's windows platform: run it on an X display
# with a window manager (scripts/windows-tests.sh starts them). Prints each
# program's result and a total line; fails when any test fails or a program
# ends without its count.
#   run-tests.sh <build folder>
set -uo pipefail
build=$1
. "$(dirname "$0")/wine-env.sh"
# Each run starts from a new prefix: in a prefix an earlier run of the file
# dialog tests had used, Wine's own file dialog crashed as it first opened
# (a null read inside Wine, with the program at any version), which says
# nothing about the program.
rm -rf "$build/wine"
wine_env "$build"

passed=0 failed=0 skipped=0
for test in "$build"/bin/*_tests.exe; do
  name=$(basename "$test" .exe)
  started=$(date +%s)
  # Wine passes no QT_* variable on to a Windows program: the platform is
  # named on the command line (the core tests ignore it).
  output=$(timeout 300 "$wine" "$test" -platform windows --gtest_brief=1 2>&1)
  status=$?
  # Wine says so each time a file dialog asks for the name of drive Z: (/).
  output=$(printf '%s\n' "$output" | tr -d '\r' | grep -v 'FS volume label and serial are not available' || true)
  printf '%s\n' "$output"
  count() { printf '%s\n' "$output" | sed -n "s/^\[  $1 *\] \([0-9]*\) tests\?[.,].*/\1/p" | head -1; }
  # In brief mode each failed test has a line of its own, with its time.
  p=$(count PASSED) s=$(count SKIPPED)
  f=$(printf '%s\n' "$output" | grep -c '^\[  FAILED  \] .* ([0-9]* ms)$')
  passed=$((passed + ${p:-0})) skipped=$((skipped + ${s:-0}))
  failed=$((failed + f))
  if [ "$f" -eq 0 ] && { [ -z "$p" ] || [ "$status" -ne 0 ]; }; then
    # A program that crashed, hung or failed without a count still fails the run.
    failed=$((failed + 1))
  fi
  echo "-- $name: ${p:-0} passed, $f failed, ${s:-0} skipped, exit $status, $(( $(date +%s) - started )) s"
done
"$wineserver" -k 2>/dev/null

echo "wine: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
