#!/usr/bin/env bash
# The NSIS installer, built with CPack and Debian's makensis, installed silently (/S) into a
# fresh Wine prefix whose PATH knows no Qt: the program folder holds exactly what it should,
# the Start menu has its entry, the installed pellomar.exe starts from there (so the DLL list of
# cmake/PellomarWindowsRuntime.cmake is complete) and makes its folders, and the uninstaller
# takes the program away and leaves the user's logs.
#   installer-test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
out="$build/installer-test"
probe_exe="$build/tests/bin/window_probe.exe"
wine=/usr/lib/wine/wine64

fail() {
    echo "installer test: $*" >&2
    exit 1
}

(cd "$build" && cpack -G NSIS >"$build/cpack-nsis.log" 2>&1) || {
    tail -n 30 "$build/cpack-nsis.log" >&2
    fail "cpack failed"
}
installer=$(ls -t "$build"/pellomar-*-win64.exe | head -n 1)
echo "installer: $(basename "$installer"), $(stat -c %s "$installer") bytes"

export WINEPREFIX="$out/prefix"
export WINEDEBUG=-all
rm -rf "$out"
mkdir -p "$out"
"$here/wine-prefix.sh" "$WINEPREFIX"
drive_c="$WINEPREFIX/drive_c"
user_folder="$drive_c/users/$(id -un)"

# shellcheck source=wine-display.sh
source "$here/wine-display.sh"
"$wine" "$(windows_path "$installer")" /S
/usr/lib/wine/wineserver -w
program="$drive_c/Program Files/Pellomar"
[[ -d "$program" ]] || fail "nothing installed in C:\\Program Files\\Pellomar"

# Exactly the program, its readme, the runtime and the uninstaller.
(cd "$program" && find . -type f | sort) >"$out/installed.txt"
expected=(./Qt6Core.dll ./Qt6Gui.dll ./Qt6Network.dll ./Qt6Widgets.dll ./README.txt
    ./Uninstall.exe ./imageformats/qico.dll ./libgcc_s_seh-1.dll ./libstdc++-6.dll
    ./libwinpthread-1.dll ./pellomar.exe ./platforms/qwindows.dll
    ./styles/qwindowsvistastyle.dll)
diff <(printf '%s\n' "${expected[@]}" | LC_ALL=C sort) <(LC_ALL=C sort "$out/installed.txt") ||
    fail "the program folder holds other files than these"
shortcut=$(find "$drive_c" -path '*Start Menu*' -iname 'Pellomar.lnk' | head -n 1)
[[ -n "$shortcut" ]] || fail "no Start menu entry"
echo "Start menu entry: ${shortcut#"$drive_c"/}"

# The installed program, from its folder, on Wine's own window system.
start_display
# See smoke.sh: Wine's GDI font data and Qt's GDI font engine do not agree on emoji.
export WINEQT_QPA_PLATFORM=windows:fontengine=directwrite
started=$(date +%s%N)
run_on_desktop 'C:\Program Files\Pellomar\pellomar.exe' >"$out/pellomar.log" 2>&1
main=$(window Pellomar) || fail "the installed program showed no window"
echo "installed program's main window after $((($(date +%s%N) - started) / 1000000)) ms: $main"
grep -q '|660 531|' <<<"$main" || fail "its main window is not 660 x 531"
for folder in "$user_folder/Documents/Pellomar/Pellomar_Logs" "$user_folder/AppData/Roaming/Pellomar"; do
    [[ -d "$folder" ]] || fail "the program made no ${folder#"$drive_c"/}"
done
/usr/lib/wine/wineserver -k
sleep 1

"$wine" 'C:\Program Files\Pellomar\Uninstall.exe' /S
# The uninstaller runs a copy of itself and returns at once.
for _ in $(seq 60); do
    [[ -e "$program/pellomar.exe" ]] || break
    sleep 0.5
done
/usr/lib/wine/wineserver -w
[[ ! -e "$program" ]] || fail "the uninstaller left $(cd "$program" && find . | tr '\n' ' ')"
[[ -z "$(find "$drive_c" -path '*Start Menu*' -iname 'Pellomar.lnk')" ]] ||
    fail "the Start menu entry is still there"
[[ -d "$user_folder/Documents/Pellomar/Pellomar_Logs" ]] || fail "the uninstaller took the logs"
echo "installer test passed"
