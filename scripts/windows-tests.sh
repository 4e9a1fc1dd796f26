#!/usr/bin/env bash
# Builds the toolkit-free core and its tests for Windows with MinGW-w64 and
# runs them under Wine: the Windows file layer (share modes, ReplaceFileW,
# attributes) is tested on every run of scripts/test.sh. Installs the Debian
# packages it needs that are missing. Fails when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== Windows file layer (MinGW + Wine) =="
started=$(date +%s)

packages=(cmake make g++-mingw-w64-x86-64-posix wine64 googletest)
scripts/install-packages.sh "${packages[@]}"

build=build-windows
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
mkdir -p "$build"
if ! { cmake -S cmake/windows-core -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
             -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" &&
       cmake --build "$build" -j"$(nproc)"; } >"$build/build.log" 2>&1; then
  tail -n 40 "$build/build.log"
  echo "Windows file layer (MinGW + Wine): the build failed (see $build/build.log)"
  exit 1
fi

# A Wine prefix of the build's own; no Mono or Gecko install prompts.
export WINEPREFIX="$PWD/$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[ -d "$WINEPREFIX" ] || "$wine" wineboot -i >/dev/null 2>&1

passed=0 failed=0 skipped=0
for test in "$build"/tests/*/*.exe; do
  echo "-- $(basename "$test")"
  set +e
  output=$("$wine" "$test" --gtest_brief=1 2>&1)
  status=$?
  set -e
  printf '%s\n' "$output" | tr -d '\r'
  count() { printf '%s\n' "$output" | tr -d '\r' | sed -n "s/^\[  $1 *\] \([0-9]*\) tests\?[.,].*/\1/p" | head -1; }
  p=$(count PASSED) f=$(count FAILED) s=$(count SKIPPED)
  passed=$((passed + ${p:-0})) skipped=$((skipped + ${s:-0}))
  if [ -z "$p" ] || [ "$status" -ne 0 ]; then
    # A program that crashed or failed without a count still fails the run.
    failed=$((failed + ${f:-1}))
  fi
done
"$wineserver" -k 2>/dev/null || true

echo "Windows file layer (MinGW + Wine) done in $(( $(date +%s) - started )) s"
echo "wine: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
