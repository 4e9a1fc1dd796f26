# Sourced by the Windows test scripts: Wine with a prefix of the build's own
# (made on first use), without Mono or Gecko install prompts, and without
# Wine copying Start-menu entries into the Linux desktop's menus.
#   wine_env <build folder> [prefix name, default "wine"]
wine_env() {
  export WINEPREFIX="$(cd "$1" && pwd)/${2:-wine}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  wine=/usr/lib/wine/wine64
  wineserver=/usr/lib/wine/wineserver
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine" wineboot -i >/dev/null 2>&1
    "$wineserver" -w
  fi
}

# Sets the prefix's screen scale in dots per inch (96 is 100 %, 144 is
# 150 %), where Wine reads it, and restarts the prefix's server so that the
# next program sees it.
#   wine_dpi <dots per inch>
wine_dpi() {
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  "$wine" reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  "$wineserver" -k 2>/dev/null
  "$wineserver" -w
}

# What the window tests under Wine wait for and ask of the X server.
# wait_until <seconds> <command...>: the state a step waits for.
wait_until() {
  local end=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt "$end" ] || return 1
    sleep 0.1
  done
}
active_name() { xdotool getactivewindow getwindowname 2>/dev/null; }
active_is() { [ "$(active_name)" = "$1" ]; }
active_is_not() { [ "$(active_name)" != "$1" ]; }
