#!/usr/bin/env bash
# Makes the private Wine prefix the Windows tests run in, once: Wine's own start-up, then
# Carlito in its Fonts folder so that text is measured with Calibri's metrics.
#   wine-prefix.sh FOLDER
set -euo pipefail
export WINEPREFIX=$1
export WINEDEBUG=-all
# No Mono or Gecko download prompt: Pellomar needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
[[ -f "$WINEPREFIX/.pellomar-ready" ]] && exit 0

mkdir -p "$WINEPREFIX"
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
/usr/lib/wine/wineserver -w
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
carlito=(/usr/share/fonts/truetype/crosextra/Carlito-*.ttf)
[[ -f "${carlito[0]}" ]] || {
    echo "Carlito is missing (fonts-crosextra-carlito)" >&2
    exit 1
}
cp "${carlito[@]}" "$fonts/"
touch "$WINEPREFIX/.pellomar-ready"
