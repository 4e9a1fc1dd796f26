# Sourced by the Windows test scripts: Wine with a prefix of the build's own
# (made on first use), without Mono or Gecko install prompts, and without
# Wine copying Start-menu entries into the Linux desktop's menus.
#   wine_env <build folder>
wine_env() {
  export WINEPREFIX="$(cd "$1" && pwd)/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  wine=/usr/lib/wine/wine64
  wineserver=/usr/lib/wine/wineserver
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine" wineboot -i >/dev/null 2>&1
    "$wineserver" -w
  fi
}
