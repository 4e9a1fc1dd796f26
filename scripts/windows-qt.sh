#!/usr/bin/env bash
# Makes Qt's base module for 64-bit Windows from Debian's own source package
# (qt6-base, the version this machine's Qt for Linux has), cross-compiled with
# Debian's MinGW-w64, shared and release, with only what Taldrin needs, or
# reuses such a build made before. Prints the Qt folder (its prefix) on the
# last line of its output.
#
# Builds are kept in TALDRIN_QT_WINDOWS_CACHE (default
# /var/cache/taldrin/qt6-mingw), one folder per build, named after a hash of
# everything that decides what is built:
#   - the source package's version (the archive never changes a version's
#     files; the host's Qt has the same version, and its tools build Qt's
#     resources and meta-objects),
#   - cmake/windows-qt/configure-options and every patch in cmake/windows-qt/,
#   - the MinGW toolchain files in cmake/,
#   - the MinGW compiler's version.
# A folder counts only once its build has finished (it then holds
# taldrin-qt-build, which records all of the above); a folder without it is
# the rest of an interrupted build and is made again. Remove the folder to
# start afresh. Takes 35-40 minutes on two cores when nothing matches.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD

packages=(cmake ninja-build g++-mingw-w64-x86-64-posix dpkg-dev xz-utils
          qt6-base-dev qt6-base-dev-tools perl python3)
scripts/install-packages.sh "${packages[@]}" >&2

cache=${TALDRIN_QT_WINDOWS_CACHE:-/var/cache/taldrin/qt6-mingw}
mkdir -p "$cache"
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
key=$( { echo "qt6-base $version"
         cat cmake/windows-qt/* cmake/mingw-w64-compilers.cmake cmake/mingw-w64-qt.cmake
         x86_64-w64-mingw32-g++-posix --version | head -1; } | sha256sum | cut -c1-16)
prefix=$cache/qt-$version-$key
if [ -f "$prefix/taldrin-qt-build" ]; then
  echo "Qt for Windows: reusing $prefix" >&2
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "$cache/work.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Debian's source package for the host's Qt, from the mirror apt uses, with a
# source list of its own (nothing is changed in the machine's apt set-up).
mirror=$( { sed -n 's/^URIs: *//p; s/^deb  *\(http[^ ]*\) .*/\1/p' \
                 /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null || true; } |
         grep -v security | head -1 || true)
mirror=${mirror:-http://deb.debian.org/debian}
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
mkdir -p "$work/apt/lists/partial" "$work/src"
cat >"$work/apt/sources.list" <<LIST
deb-src $mirror $codename main
deb-src $mirror $codename-updates main
deb-src ${mirror%/debian}/debian-security $codename-security main
LIST
apt_opts=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o "Dir::State::Lists=$work/apt/lists" -o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" -qq update >&2
(cd "$work/src" && apt-get "${apt_opts[@]}" -qq source --download-only "qt6-base=$version" >&2)
dsc=$(ls "$work"/src/*.dsc)

echo "Qt for Windows: building Qt $version into $prefix (35-40 minutes on two cores)" >&2
started=$(date +%s)
rm -rf "$prefix"
# apt checked the files against the archive's signed index; dpkg-source's
# own warning that it cannot check the .dsc signature (no keyring) and its
# notes on Debian's patches go to the log.
dpkg-source -x "$dsc" "$work/qtbase" >"$work/unpack.log" 2>&1
for p in cmake/windows-qt/*.patch; do
  patch -d "$work/qtbase" -p1 -s <"$p"
done
mkdir "$work/build"
log=$work/build.log
cat "$work/unpack.log" >"$log"
# Qt's build compiles with the host's moc, rcc and uic (same version).
if ! (cd "$work/build" &&
      "$work/qtbase/configure" -prefix "$prefix" $(cat "$source/cmake/windows-qt/configure-options") \
        -qt-host-path /usr -xplatform win32-g++ -- \
        -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-qt.cmake" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake &&
      cmake --build . --parallel "$(nproc)" &&
      cmake --install .) >>"$log" 2>&1; then
  tail -n 40 "$log" >&2
  cp "$log" "$cache/last-failed-build.log"
  echo "Qt for Windows: the build failed (log: $cache/last-failed-build.log)" >&2
  exit 1
fi
{ echo "qt6-base $version for x86_64-w64-mingw32, built $(date -u +%FT%TZ)"
  echo "source: $(basename "$dsc")"; cat "$dsc"
  echo "configure: $(tr '\n' ' ' <cmake/windows-qt/configure-options)"
  echo "patches: $(cd cmake/windows-qt && ls ./*.patch)"
  x86_64-w64-mingw32-g++-posix --version | head -1; } >"$prefix/taldrin-qt-build.tmp"
mv "$prefix/taldrin-qt-build.tmp" "$prefix/taldrin-qt-build"
echo "Qt for Windows: built in $(( $(date +%s) - started )) s" >&2
echo "$prefix"
