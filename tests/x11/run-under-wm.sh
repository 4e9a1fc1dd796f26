#!/usr/bin/env bash
# Runs a test binary on the X11 platform: starts its own Xvfb and window
# manager, runs the binary there and stops both, whatever the outcome.
#   run-under-wm.sh <openbox|xfwm4> <one|two> <binary> [binary args...]
# "two" gives a desktop of two monitors side by side. A window manager that
# is missing or does not come up fails the run.
set -uo pipefail
wm=$1 monitors=$2
shift 2

fail() { echo "X11 suite FAILED to start: $*" >&2; exit 1; }

command -v Xvfb >/dev/null || fail "Xvfb is not installed (scripts/setup.sh installs it)"
command -v xprop >/dev/null || fail "xprop is not installed (scripts/setup.sh installs it)"
command -v "$wm" >/dev/null || fail "window manager $wm is not installed (scripts/setup.sh installs it)"

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null && wait "${pids[i]}" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display itself and writes its number once it
# accepts clients, so parallel runs never collide. Without -noreset it would
# reset as the last client leaves: the probe below is that client, and a
# window manager connecting during the reset failed to open the display.
mkfifo "$work/display"
case $monitors in
  one)
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    ;;
  two)
    # Xvfb cannot split its screen into monitors; Xvnc (without any VNC
    # port) takes RandR monitors, which the toolkit and the managers read.
    command -v Xvnc >/dev/null || fail "Xvnc is not installed (scripts/setup.sh installs it)"
    command -v xrandr >/dev/null || fail "xrandr is not installed (scripts/setup.sh installs it)"
    Xvnc -displayfd 3 -noreset -nolisten tcp -rfbport -1 -SecurityTypes None -geometry 2304x1024 -depth 24 \
      3>"$work/display" >"$work/xvnc.log" 2>&1 &
    pids+=($!)
    ;;
  *) fail "monitors must be one or two, not $monitors" ;;
esac
read -r -t 20 display <"$work/display" || fail "the X server did not start: $(cat "$work"/*.log)"
export DISPLAY=:$display
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTED >/dev/null 2>&1 && break
  sleep 0.05
done
xprop -root _NET_SUPPORTED >/dev/null 2>&1 || fail "the X server on $DISPLAY takes no clients: $(cat "$work"/*.log)"
if [ "$monitors" = two ]; then
  output=$(xrandr | awk '/ connected/ {print $1; exit}')
  xrandr --setmonitor left 1280/339x1024/271+0+0 "$output" >/dev/null &&
    xrandr --setmonitor right 1024/271x768/203+1280+0 none >/dev/null ||
    fail "the two monitors could not be set up"
fi

start_wm() {
  case $wm in
    openbox) openbox --sm-disable >"$work/wm.log" 2>&1 & ;;
    # xfwm4 reads its settings over D-Bus; the compositor is of no use here.
    xfwm4) dbus-run-session -- xfwm4 --compositor=off --sm-client-disable >"$work/wm.log" 2>&1 & ;;
    *) fail "unknown window manager $wm" ;;
  esac
  pids+=($!)
}

# The manager is up once the root window names its check window.
start_wm
name=""
for _ in $(seq 200); do
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ {print $NF}')
  [ -n "$check" ] && name=$(xprop -id "$check" _NET_WM_NAME 2>/dev/null | sed -n 's/.*= "\(.*\)"/\1/p')
  [ -n "$name" ] && break
  kill -0 "${pids[-1]}" 2>/dev/null || break
  sleep 0.05
done
[ -n "$name" ] || fail "window manager $wm did not come up: $(cat "$work/wm.log")"

# The program runs in a home like a user's: a desktop leaves icons of its
# own programs there, which Qt's file dialog reads as it appears and which
# make it slower to settle.
home=$work/home
apps=$home/.local/share/icons/hicolor/32x32/apps
mkdir -p "$apps"
icon=$(dirname "$0")/../../resources/icons/hicolor/32x32/apps/org.taldrin.Taldrin.png
for i in $(seq 40); do cp "$icon" "$apps/user-program-$i.png"; done

echo "== $(basename "$1") on the xcb platform, display $DISPLAY ($monitors monitor(s)), window manager $name =="
HOME=$home QT_QPA_PLATFORM=xcb "$@"
