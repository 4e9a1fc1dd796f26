#!/usr/bin/env bash
# Builds Taldrin and its tests for 64-bit Windows with MinGW-w64, against Qt
# built from Debian's source (scripts/windows-qt.sh, kept in a cache folder
# outside the clone), and packs the program:
#   build-windows/packages/taldrin-1.0-win64.zip        portable folder
#   build-windows/packages/taldrin-1.0-win64-setup.exe  installer (NSIS)
# The program, its tests and what they load lie in build-windows/bin.
# Installs the Debian packages it needs that are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake make g++-mingw-w64-x86-64-posix googletest nsis
          qt6-base-dev qt6-base-dev-tools qt6-translations-l10n fonts-liberation)
scripts/install-packages.sh "${packages[@]}"

qt=$(scripts/windows-qt.sh | tail -n 1)
build=build-windows
mkdir -p "$build"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi
# Qt's own toolchain file adds its prefix to the places a cross build looks
# in, then hands over to ours.
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
         -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
         -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-qt.cmake" \
         -DTALDRIN_TESTS=ON -DTALDRIN_BENCH=OFF "${launcher[@]}" &&
       cmake --build "$build" -j"$(nproc)" &&
       rm -rf "$build/packages" &&
       cpack --config "$build/CPackConfig.cmake" -B "$build/packages"; } >"$build/build.log" 2>&1; then
  tail -n 40 "$build/build.log"
  echo "Windows build: failed (see $build/build.log)"
  exit 1
fi
rm -rf "$build/packages/_CPack_Packages"
ls "$build/packages"
