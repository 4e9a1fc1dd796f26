#!/usr/bin/env bash
# Installs the Debian packages Taldrin needs that are missing, then configures
# and builds it into build/. Used by run.sh and test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
          libgtest-dev libgmock-dev libbenchmark-dev
          fonts-liberation xvfb xauth
          # the install checks and the Debian package (ctest)
          desktop-file-utils appstream dpkg-dev file x11-utils python3
          # the window tests: X servers, two window managers, X tools
          libxcb1-dev libxkbcommon-x11-dev pkg-config tigervnc-standalone-server openbox xfwm4 dbus-daemon
          x11-xserver-utils xdotool
          # the screen-reader test: the accessibility bus and its Python client
          at-spi2-core python3-pyatspi)
scripts/install-packages.sh "${packages[@]}"

# Where ccache is installed, a build in another clone reuses this one's work.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build build -j"$(nproc)"
