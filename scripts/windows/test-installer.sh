#!/usr/bin/env bash
# Builds the Windows installer with CPack and proves it under Wine in a fresh prefix that knows
# no Qt: a silent install puts exactly the installed tree, the uninstaller, the Start menu entry
# and the Add/Remove Programs entry in place; the installed program starts from its folder with
# Wine's own windows platform and makes its folders; a silent uninstall removes what the
# installer put there and leaves the user's logs and settings.
#   test-installer.sh CPACK BUILD_FOLDER WORK_FOLDER
set -euo pipefail
cpack=$1
build=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wine-session.sh
source "$here/wine-session.sh"

wine_session_start "$work"
package="$work/package"
"$cpack" -G NSIS --config "$build/CPackConfig.cmake" -B "$package" >"$work/cpack.log" ||
    fail "cpack: $(cat "$work/cpack.log")"
installers=("$package"/pellomar-*-win64.exe)
installer=${installers[0]}
[[ -f "$installer" ]] || fail "cpack made no installer"
staged=$(find "$package/_CPack_Packages" -mindepth 3 -maxdepth 3 -type d -name 'pellomar-*')
echo "installer: $(basename "$installer"), $(stat -c %s "$installer") bytes"

# The program's own files, whatever the user's Documents and APPDATA hold.
program_files="$WINEPREFIX/drive_c/Program Files"
target="$program_files/Pellomar"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Pellomar.lnk"
logs="$WINE_USER_FOLDER/Documents/Pellomar/Pellomar_Logs"
appdata="$WINE_USER_FOLDER/AppData/Roaming/Pellomar"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pellomar'

"$WINE" "$installer" /S || fail "the installer ended with $?"
"$WINESERVER" -w
[[ -d "$target" ]] || fail "nothing was installed in Program Files\\Pellomar"
expected=$( (cd "$staged" && find . -type f && echo ./Uninstall.exe) | sort)
actual=$(cd "$target" && find . -type f | sort)
[[ "$actual" == "$expected" ]] ||
    fail "the installed files differ from the staged ones: $(diff <(echo "$expected") <(echo "$actual"))"
# The staged tree comes from the install rules themselves; this list is what they must hold, so
# a plugin dropped from them (one the program starts without) still shows.
listed_files=(./Qt6Core.dll ./Qt6Gui.dll ./Qt6Network.dll ./Qt6Widgets.dll ./README.txt
    ./Uninstall.exe ./imageformats/qico.dll ./libgcc_s_seh-1.dll ./libstdc++-6.dll
    ./libwinpthread-1.dll ./pellomar.exe ./platforms/qwindows.dll
    ./styles/qwindowsvistastyle.dll)
listed=$(printf '%s\n' "${listed_files[@]}" | sort)
[[ "$actual" == "$listed" ]] ||
    fail "the program folder holds other files than the listed ones: $(diff <(echo "$listed") <(echo "$actual"))"
while read -r file; do
    [[ "$file" == ./Uninstall.exe ]] && continue
    cmp -s "$staged/$file" "$target/$file" || fail "$file differs from the staged one"
done <<<"$expected"
[[ -f "$shortcut" ]] || fail "no Start menu entry"
registered=$("$WINE" reg query "$key" 2>/dev/null | tr -d '\r')
grep -q 'DisplayName.*REG_SZ.*Pellomar$' <<<"$registered" || fail "no Add/Remove Programs entry"
grep -q 'UninstallString.*REG_SZ.*"C:\\Program Files\\Pellomar\\Uninstall.exe"$' <<<"$registered" ||
    fail "the Add/Remove Programs entry names another uninstaller: $registered"

# No Qt is on the prefix's path or in WINEPATH: the DLLs can only come from the program folder.
[[ -e "$logs" || -e "$appdata" ]] && fail "the program's folders exist before it ran"
start=$(date +%s%N)
"$WINE" "C:\\Program Files\\Pellomar\\pellomar.exe" >"$work/program.log" 2>&1 &
program=$!
wait_for_window Pellomar 60 >/dev/null || fail "the installed program showed no window: $(cat "$work/program.log")"
echo "installed program: window shown $((($(date +%s%N) - start) / 1000000)) ms after start"
# Drawing the window loads the fonts and the style, where a missing piece shows.
sleep 3
kill -0 "$program" 2>/dev/null || fail "the installed program ended: $(cat "$work/program.log")"
[[ -d "$logs" ]] || fail "the program made no Documents\\Pellomar\\Pellomar_Logs"
[[ -d "$appdata" ]] || fail "the program made no %APPDATA%\\Pellomar"
import -window root "$work/installed-program.png"
"$WINESERVER" -k
"$WINESERVER" -w

# A log of the user's, beside what the program made, must outlive the program.
printf 'user data\r\n' >"$logs/Kept.txt"
"$WINE" "C:\\Program Files\\Pellomar\\Uninstall.exe" /S || fail "the uninstaller ended with $?"
# The uninstaller runs on from a copy of itself in the temporary folder.
"$WINESERVER" -w
[[ -e "$target" ]] && fail "the install folder is still there: $(cd "$target" && find .)"
[[ -d "$program_files" ]] || fail "Program Files went with the program"
[[ -e "$shortcut" ]] && fail "the Start menu entry is still there"
"$WINE" reg query "$key" >/dev/null 2>&1 && fail "the Add/Remove Programs entry is still there"
[[ -f "$logs/Kept.txt" ]] || fail "the uninstaller removed the user's log"
[[ -d "$appdata" ]] || fail "the uninstaller removed %APPDATA%\\Pellomar"
echo "PASS"
