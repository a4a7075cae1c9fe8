#!/usr/bin/env bash
# Runs a Windows program under wine, headless, in a wine prefix of the build folder that is
# made once (its first start takes a while) and shared by the tests beside it.
#   wine-run.sh BUILD_DIR PROGRAM.exe [ARGS...]
set -euo pipefail
build=$1
shift
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine64
mkdir -p "$build"
(
  flock 9
  if [ ! -f "$WINEPREFIX/.tarvo-ready" ]; then
    "$wine" wineboot -i >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver64 -w 2>/dev/null || true
    touch "$WINEPREFIX/.tarvo-ready"
  fi
) 9>"$build/wine.lock"
exec "$wine" "$@"
