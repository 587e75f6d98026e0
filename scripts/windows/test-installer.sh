#!/usr/bin/env bash
# Builds the Windows installer with CPack and proves it under Wine in a fresh prefix that knows
# no Qt: a silent install puts exactly the installed tree, the uninstaller, the Start menu entry
# and the Add/Remove Programs entry in place; the installed program starts from its folder with
# Wine's own windows platform and makes its folders; a silent install over the running program
# closes it, replaces every file and starts it again; the registered quiet uninstall, run as
# deployment tools run it, closes the running program, removes what the installer put there,
# leaves the user's logs and settings, and has done all of it when it returns; over a program
# that cannot be closed both end with exit code 2 and change nothing; the interactive
# uninstaller's copy of itself in the temporary folder removes everything too.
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
close_running="$build/bin/close_running.exe"
# Runs a command of the Add/Remove Programs entry as written, waits, passes its code on.
registered_command="$build/tests/bin/registered_command.exe"

# Whether a Pellomar runs from the program file $1 (a Windows path): 0 none, 10 one.
pellomar_runs_from() {
    local code=0
    "$WINE" "$close_running" --check "$1" >/dev/null || code=$?
    [[ $code == 0 || $code == 10 ]] || fail "close_running --check ended with $code"
    [[ $code == 10 ]]
}

"$WINE" "$installer" /S || fail "the installer ended with $?"
pellomar_runs_from "C:\\Program Files\\Pellomar\\pellomar.exe" &&
    fail "a fresh install started Pellomar, which did not run before"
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
    ./libwinpthread-1.dll ./pellomar-report.exe ./pellomar.exe ./platforms/qwindows.dll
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
grep -q '^ *UninstallString.*REG_SZ.*"C:\\Program Files\\Pellomar\\Uninstall.exe"$' <<<"$registered" ||
    fail "the Add/Remove Programs entry names another uninstaller: $registered"
grep -q '^ *QuietUninstallString.*REG_SZ.*"C:\\Program Files\\Pellomar\\Uninstall.exe" /S _?=C:\\Program Files\\Pellomar$' <<<"$registered" ||
    fail "the quiet uninstall does not run the uninstaller in place: $registered"

# The program started from its folder; sets $program to the Wine loader's process.
start_installed_program() {
    "$WINE" "C:\\Program Files\\Pellomar\\pellomar.exe" >>"$work/program.log" 2>&1 &
    program=$!
    wait_for_window Pellomar 60 >/dev/null || fail "the installed program showed no window: $(cat "$work/program.log")"
}

# A program closed as at a log-off ends by itself, with exit code 0, within 20 s.
expect_program_ended() {
    local i code=0
    for ((i = 0; i < 200; i++)); do
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$program" 2>/dev/null && fail "$1: the program still runs"
    wait "$program" || code=$?
    [[ $code == 0 ]] || fail "$1: the program ended with $code"
}

# Each installed program file and library gets bytes at its end, which Windows' loader ignores:
# an upgrade that left any old file in place shows as a difference from the staged one.
while read -r file; do
    [[ "$file" == *.exe || "$file" == *.dll ]] && printf 'old' >>"$target/$file"
done <<<"$expected"

# No Qt is on the prefix's path or in WINEPATH: the DLLs can only come from the program folder.
[[ -e "$logs" || -e "$appdata" ]] && fail "the program's folders exist before it ran"
start=$(date +%s%N)
start_installed_program
echo "installed program: window shown $((($(date +%s%N) - start) / 1000000)) ms after start"
# Drawing the window loads the fonts and the style, where a missing piece shows.
sleep 3
kill -0 "$program" 2>/dev/null || fail "the installed program ended: $(cat "$work/program.log")"
[[ -d "$logs" ]] || fail "the program made no Documents\\Pellomar\\Pellomar_Logs"
[[ -d "$appdata" ]] || fail "the program made no %APPDATA%\\Pellomar"
import -window root "$work/installed-program.png"

# An upgrade over the running program closes it first, replaces every file, then starts it
# again from them.
"$WINE" "$installer" /S || fail "the installer over a running Pellomar ended with $?"
expect_program_ended "the installer"
while read -r file; do
    [[ "$file" == ./Uninstall.exe ]] && continue
    cmp -s "$staged/$file" "$target/$file" || fail "$file was not replaced by the installer"
done <<<"$expected"
wait_for_window Pellomar 60 >/dev/null || fail "the installer did not start again the Pellomar it closed"
pellomar_runs_from "C:\\Program Files\\Pellomar\\pellomar.exe" ||
    fail "the window shown after the update is not the installed program's"
echo "installer over a running Pellomar: it was closed, every file replaced, and it was started again"

# A log of the user's, beside what the program made, must outlive the program.
printf 'user data\r\n' >"$logs/Kept.txt"
# Files in the temporary folder to be deleted at the next start of Windows.
pending_in_temp() {
    local pending
    # No such value yet is none.
    pending=$("$WINE" reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' \
        /v PendingFileRenameOperations 2>/dev/null | tr -d '\r') || true
    { grep -oE 'Temp\\[^\\]+\.tmp' <<<"$pending" || true; } | wc -l
}
pending_before=$(pending_in_temp)
# The work is done when the command returns; only the uninstaller's own file, which it holds
# open while it runs, goes a moment later.
"$WINE" "$registered_command" QuietUninstallString || fail "the quiet uninstall ended with $?"
pellomar_runs_from "C:\\Program Files\\Pellomar\\pellomar.exe" && fail "the uninstaller: the program still runs"
if [[ -d "$target" ]]; then
    left=$(cd "$target" && find . ! -name . ! -name Uninstall.exe)
    [[ -z "$left" ]] || fail "the quiet uninstall returned before removing: $left"
fi
[[ -e "$shortcut" ]] && fail "the Start menu entry is still there"
"$WINE" reg query "$key" >/dev/null 2>&1 && fail "the Add/Remove Programs entry is still there"
for ((i = 0; i < 100; i++)); do
    [[ -e "$target" ]] || break
    sleep 0.1
done
[[ -e "$target" ]] && fail "the install folder is still there: $(cd "$target" && find .)"
# What removed it runs from the temporary folder, and goes at the next start of Windows.
(($(pending_in_temp) == pending_before + 1)) ||
    fail "the uninstaller's helper in the temporary folder is not to be deleted at the next start"
[[ -d "$program_files" ]] || fail "Program Files went with the program"
[[ -f "$logs/Kept.txt" ]] || fail "the uninstaller removed the user's log"
[[ -d "$appdata" ]] || fail "the uninstaller removed %APPDATA%\\Pellomar"
echo "quiet uninstall over a running Pellomar: it was closed and every file removed before it returned"

# A program that cannot be closed: the installer and the uninstaller end with 2 and change nothing.
# In a folder without blanks: Wine quotes an argument with a blank, and NSIS reads /D= and _?=
# only unquoted.
stubborn_folder="$WINEPREFIX/drive_c/Pellomar"
"$WINE" "$installer" /S "/D=C:\\Pellomar" || fail "the installer into C:\\Pellomar ended with $?"
"$WINESERVER" -w
cp "$build/tests/bin/stubborn_window.exe" "$stubborn_folder/pellomar.exe"
"$WINE" "C:\\Pellomar\\pellomar.exe" >>"$work/program.log" 2>&1 &
program=$!
wait_for_window Pellomar 60 >/dev/null || fail "the program that cannot be closed showed no window"
state() {
    (cd "$stubborn_folder" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
    [[ -f "$shortcut" ]] && echo "shortcut"
    "$WINE" reg query "$key" 2>/dev/null | tr -d '\r'
}
before=$(state)
code=0
"$WINE" "$installer" /S "/D=C:\\Pellomar" || code=$?
[[ $code == 2 ]] || fail "the installer over a program it cannot close ended with $code, not 2"
[[ "$(state)" == "$before" ]] || fail "the installer that failed changed: $(diff <(echo "$before") <(state))"
code=0
"$WINE" "$registered_command" QuietUninstallString || code=$?
[[ $code == 2 ]] || fail "the quiet uninstall beside a program it cannot close ended with $code, not 2"
[[ "$(state)" == "$before" ]] || fail "the uninstaller that failed changed: $(diff <(echo "$before") <(state))"
kill -0 "$program" 2>/dev/null || fail "the program that cannot be closed ended"
echo "over a program that cannot be closed: installer and quiet uninstall ended with 2, nothing changed"

# The uninstaller as Add/Remove Programs starts it: it runs on from a copy of itself in the
# temporary folder, which removes everything, its original too.
kill "$program"
wait "$program" 2>/dev/null || true
"$WINE" "C:\\Pellomar\\Uninstall.exe" /S || fail "the uninstaller ended with $?"
"$WINESERVER" -w
[[ -e "$stubborn_folder" ]] && fail "the uninstaller's copy left: $(cd "$stubborn_folder" && find .)"
echo "uninstaller from its temporary copy: every file removed"
echo "PASS"
