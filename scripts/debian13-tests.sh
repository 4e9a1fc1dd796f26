#!/usr/bin/env bash
# Builds Taldrin on Debian 13 "trixie" (Qt 6.8, GCC 14) and runs its core,
# offscreen and install tests there (the Debian package included), in a
# Debian 13 root made by debootstrap from the Debian mirror this machine's
# apt uses. Run as root (or through sudo); fails when the build or a test
# fails.
#
# The root is kept between runs in TALDRIN_DEBIAN13_CACHE (default
# /var/cache/taldrin/debian13): root/ holds the system, root/etc/taldrin-root
# records the suite, the mirror and the package list it was made with.
#   - no record (never made, or interrupted): made again from scratch;
#   - another suite or mirror: made again from scratch;
#   - another package list: the missing packages are installed into it;
#   - a record older than 7 days: its packages are brought up to date.
# Remove the folder to start afresh. With --root-only, the root is made (or
# brought up to date) and nothing is built. The source is mounted read-only
# into the root; the build lives in the root's /build (made anew on every
# run, with a compiler cache in the root's /var/cache/ccache).
#
# Everything the root needs mounted (/proc, /dev, the source) is mounted in
# a mount and process namespace of its own: nothing of it shows on this
# machine, and it goes away with the last process in it, however the run
# ends; the exit trap unmounts it explicitly as well.
set -euo pipefail
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
cd "$(dirname "$0")/.."

cache=${TALDRIN_DEBIAN13_CACHE:-/var/cache/taldrin/debian13}
root=$cache/root
suite=trixie
record=$root/etc/taldrin-root
# What the build and the core, offscreen, install and desktop tests need in
# the root (libxcb1-dev and libxkbcommon-x11-dev only because the build asks
# for them; the X11 tests under openbox and xfwm4 run on this machine).
packages=(cmake g++ make ccache qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
          libgtest-dev libgmock-dev fonts-liberation xvfb xauth libxcb1-dev libxkbcommon-x11-dev pkg-config
          desktop-file-utils appstream dpkg-dev file lintian
          # The roads under the desktops people use (tests/desktops): the
          # compositors and managers, Qt's Wayland and X11 platforms, the key
          # client's protocols, the tools that type and read the screen.
          sway grim kwin-wayland kwin-x11 kwin-style-breeze mutter xwayland qt6-wayland libxcb-cursor0
          plasma-wayland-protocols libwayland-dev libwayland-bin libxkbcommon-dev xdotool x11-utils
          dbus dbus-daemon at-spi2-core gir1.2-atspi-2.0 python3 python3-gi python3-dbus python3-pil)

# The part that runs inside the namespaces (see the end of the script).
if [ "${1:-}" = "--inside" ]; then
  mounted=()
  unmount_all() {
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
      umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
    done
  }
  trap unmount_all EXIT
  trap 'exit 130' INT TERM HUP
  mount_in_root() {  # mount_in_root <path in root> <mount arguments...>
    local at=$root$1
    shift
    mkdir -p "$at"
    mount "$@" "$at"
    mounted+=("$at")
  }
  # The root a mount point of its own, as "/" is: the tests that hide /proc
  # from a save make "/" private first, which needs a mount there.
  mount_in_root "" --bind "$root"
  mount_in_root /proc -t proc proc
  mount_in_root /dev -t devtmpfs -o mode=0755,nosuid udev
  mount_in_root /dev/pts -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts
  mount_in_root /dev/shm -t tmpfs -o mode=1777,nosuid,nodev shm
  mount_in_root /tmp -t tmpfs -o mode=1777,nosuid,nodev tmp
  mount_in_root /src/taldrin --bind "$PWD"
  mount -o remount,bind,ro "$root/src/taldrin"
  [ -e /etc/resolv.conf ] && cp -L /etc/resolv.conf "$root/etc/resolv.conf"

  in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      DEBIAN_FRONTEND=noninteractive CCACHE_DIR=/var/cache/ccache "$@"
  }
  case "$2" in
    install)  # the packages (and, with "upgrade", their updates)
      if ! { in_root apt-get update -qq &&
             if [ "${3:-}" = upgrade ]; then in_root apt-get -y -qq upgrade; fi &&
             in_root apt-get install -y -qq --no-install-recommends "${packages[@]}" &&
             in_root apt-get clean; } >"$cache/apt.log" 2>&1; then
        tail -n 20 "$cache/apt.log"
        echo "Debian 13: installing the packages failed (see $cache/apt.log)"
        exit 1
      fi
      ;;
    test)  # configure, build, test
      in_root sh -c '
        set -e
        rm -rf /build && mkdir -p /build /var/cache/ccache
        ccache --max-size=2G >/dev/null
        echo "-- $(g++ --version | head -n 1); Qt $(dpkg-query -W -f="\${Version}" qt6-base-dev)"
        cmake -S /src/taldrin -B /build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALDRIN_TESTS=ON -DTALDRIN_BENCH=OFF \
              -DTALDRIN_DESKTOP_TESTS=ON -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/build/configure.log 2>&1 ||
          { tail -n 40 /build/configure.log; echo "Debian 13: configure failed"; exit 1; }
        started=$(date +%s)
        cmake --build /build -j2 >/build/build.log 2>&1 ||
          { grep -E -B 2 -A 12 -m 5 "error|Error [0-9]" /build/build.log || tail -n 60 /build/build.log
            echo "Debian 13: the build failed (see $0/build/build.log)"; exit 1; }
        echo "-- built in $(( $(date +%s) - started )) s"
        status=0
        (cd /build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 \
           -L "core|offscreen|install" -LE "x11|xcb") || status=1
        # The desktop roads run as an ordinary user (sway refuses root), one
        # at a time: each keeps both cores busy itself.
        id -u taldrin-tests >/dev/null 2>&1 || useradd --create-home taldrin-tests
        (cd /build && ctest --output-on-failure -L desktop -LE unsettled) || status=1
        exit $status' "$root"
      ;;
  esac
  exit
fi

echo "== Debian 13 (trixie): build and tests =="
started=$(date +%s)
[ "$(id -u)" -eq 0 ] || exec sudo --preserve-env=TALDRIN_DEBIAN13_CACHE "$self" "$@"
scripts/install-packages.sh debootstrap util-linux

# The Debian mirror this machine's apt is configured with.
mirror=$(sed -n 's|^URIs:[[:space:]]*\([^[:space:]]*/debian\)/\?[[:space:]]*$|\1|p' \
           /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=$(sed -n 's|^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]*/debian\)/\?[[:space:]].*|\2|p' \
                               /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | head -n 1)
mirror=${mirror:-http://deb.debian.org/debian}
identity="$suite $mirror"

mkdir -p "$cache"
exec 9>"$cache/lock"
flock 9  # one run at a time uses the root

namespaced() {
  unshare --mount --pid --fork --propagation private --kill-child "$self" --inside "$@"
}

if [ -f "$record" ] && [ "$(head -n 1 "$record")" != "$identity" ]; then
  echo "-- the root was made from $(head -n 1 "$record"), not $identity: making it again"
  rm -f "$record"
fi
if [ ! -f "$record" ]; then
  if grep -q " $root[/ ]" /proc/mounts; then
    echo "Debian 13: something is mounted in $root; unmount it first"
    exit 1
  fi
  rm -rf "$root"
  echo "-- debootstrap $suite from $mirror into $root"
  if ! unshare --mount --propagation private \
         debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$cache/debootstrap.log" 2>&1; then
    tail -n 20 "$cache/debootstrap.log"
    echo "Debian 13: debootstrap failed (see $cache/debootstrap.log)"
    exit 1
  fi
  printf 'deb %s %s main\ndeb %s %s-updates main\n' "$mirror" "$suite" "$mirror" "$suite" \
    >"$root/etc/apt/sources.list"
  # Manual pages and documents are read by no one here; leaving them out
  # spares man-db's index (the slowest step of the installation).
  printf 'path-exclude=/usr/share/%s/*\n' man doc info >"$root/etc/dpkg/dpkg.cfg.d/taldrin-no-docs"
  namespaced install
  printf '%s\n%s\n' "$identity" "${packages[*]}" >"$record"
elif [ "$(sed -n 2p "$record")" != "${packages[*]}" ]; then
  echo "-- installing the packages added since the root was made"
  namespaced install
  printf '%s\n%s\n' "$identity" "${packages[*]}" >"$record"
elif [ -n "$(find "$record" -mtime +7)" ]; then
  echo "-- bringing the root's packages up to date"
  namespaced install upgrade
  touch "$record"
fi
echo "-- root ready after $(( $(date +%s) - started )) s"
[ "${1:-}" = "--root-only" ] && exit 0

status=0
namespaced test || status=$?
echo "Debian 13 (trixie) done in $(( $(date +%s) - started )) s"
exit "$status"
