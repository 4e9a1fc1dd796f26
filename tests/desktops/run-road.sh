#!/bin/sh
# Runs one road of desktop_road.py on a session bus of its own, as an
# ordinary user: sway refuses to run as root. As root (the test command's
# Debian 13 root), the road runs as the user TALDRIN_TEST_USER (default
# taldrin-tests), which scripts/debian13-tests.sh creates.
#   run-road.sh <session> <mode> <taldrin binary> <wayland_keys binary>
set -eu
road="$(cd "$(dirname "$0")" && pwd)/desktop_road.py"
if [ "$(id -u)" -eq 0 ]; then
  user=${TALDRIN_TEST_USER:-taldrin-tests}
  home=$(getent passwd "$user" | cut -d: -f6)
  [ -n "$home" ] || { echo "no user $user to run the road as"; exit 1; }
  status=0
  setpriv --reuid="$user" --regid="$user" --init-groups \
    env HOME="$home" USER="$user" dbus-run-session -- python3 "$road" "$@" || status=$?
  # Whatever the session left running (a manager's helpers, the
  # accessibility bus) goes with it, before the next road starts.
  pkill -KILL -u "$user" 2>/dev/null || true
  exit $status
fi
exec dbus-run-session -- python3 "$road" "$@"
