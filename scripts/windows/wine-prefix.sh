#!/usr/bin/env bash
# Makes the private Wine prefix the Windows tests run in, once: Wine's own start-up, then
# Carlito (so that text is measured with Calibri's metrics) and the colour emoji in its Fonts
# folder.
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
fonts_wanted=(/usr/share/fonts/truetype/crosextra/Carlito-*.ttf
    /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf)
for font in "${fonts_wanted[@]}"; do
    [[ -f "$font" ]] || {
        echo "$font is missing (fonts-crosextra-carlito, fonts-noto-color-emoji)" >&2
        exit 1
    }
done
cp "${fonts_wanted[@]}" "$fonts/"
touch "$WINEPREFIX/.pellomar-ready"
