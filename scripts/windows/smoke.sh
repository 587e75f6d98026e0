#!/usr/bin/env bash
# One run of the real pellomar.exe under Wine's own window system (the windows platform, not
# offscreen) on a private Xvfb, driven with xdotool like a user would: the main window's client
# area is 660 x 531, a session started and stopped writes a CR LF log, the compact view is on
# top and has no caption, and the close box asks before anything ends. Windows' own view of the
# windows comes from window_probe.exe. Screenshots go to the output folder.
#   smoke.sh BUILD_DIR [OUTPUT_DIR]
set -euo pipefail
build=$(cd "$1" && pwd)
out=${2:-$build/smoke}
here=$(cd "$(dirname "$0")" && pwd)

# A fresh prefix each run: the log folder must start empty.
export WINEPREFIX="$build/smoke-prefix"
export WINEDEBUG=-all
rm -rf "$WINEPREFIX" "$out"
mkdir -p "$out"
"$here/wine-prefix.sh" "$WINEPREFIX"

probe_exe="$build/tests/bin/window_probe.exe"
# shellcheck source=wine-display.sh
source "$here/wine-display.sh"
start_display

fail() {
    echo "smoke run: $*" >&2
    import -window root "$out/failure.png" || true
    exit 1
}
shot() { import -window root "$out/$1.png"; }
click() { xdotool mousemove "$1" "$2" click "${3:-1}"; }

# Wine 8's GDI font data crashes Qt 6.4's GDI font engine when it falls back to the colour emoji
# (in QWindowsFontEngine::getCMap); Windows does not. DirectWrite, Windows' own text engine, is
# used here instead. WINEQT_* reaches the program as QT_*.
export WINEQT_QPA_PLATFORM=windows:fontengine=directwrite
started=$(date +%s%N)
run_on_desktop "$(windows_path "$build/bin/pellomar.exe")" >"$out/pellomar.log" 2>&1
main=$(window Pellomar) || fail "the main window did not appear"
echo "main window after $((($(date +%s%N) - started) / 1000000)) ms: $main"
IFS='| ' read -r _ left top width height client_width client_height topmost caption <<<"$main"
[[ "$client_width x $client_height" == "660 x 531" ]] ||
    fail "main window is $client_width x $client_height, not 660 x 531"
[[ "$caption" == 1 && "$topmost" == 0 ]] || fail "main window: topmost $topmost, caption $caption"
# The client area's corner: the frame is as wide on the left, right and bottom.
border=$(((width - client_width) / 2))
x=$((left + border))
y=$((top + height - client_height - border))
sleep 1
shot main-window

# A session of "Smoke", about three seconds.
click $((x + 205)) $((y + 73))
xdotool type --delay 50 Smoke
click $((x + 111)) $((y + 256))
sleep 3
shot running
click $((x + 272)) $((y + 256))
sleep 1
shot saved
log="$WINEPREFIX/drive_c/users/$(id -un)/Documents/Pellomar/Pellomar_Logs/Smoke.txt"
[[ -f "$log" ]] || log=$(find "$WINEPREFIX/drive_c/users" -path '*Pellomar_Logs/Smoke.txt' | head -n 1)
[[ -n "$log" && -f "$log" ]] || fail "STOP wrote no Smoke.txt"
grep -Pq '^\d\d-\d\d-\d\d \d\d:\d\d:\d\d \| \d\d-\d\d-\d\d \d\d:\d\d:\d\d \| TIME: 00:00:0\d\r$' "$log" ||
    fail "the session line is not a CR LF line: $(od -c "$log" | head -n 3)"
[[ "$(tail -c 2 "$log" | od -An -c | tr -d ' ')" == '\r\n' ]] || fail "the log does not end with CR LF"
[[ "$(grep -c $'\r$' "$log")" == 2 ]] || fail "the log has not two CR LF lines"

# The compact view, the View menu's third entry (after Refresh Table and Report).
click $((x + 26)) $((y + 11))
sleep 1
click $((x + 80)) $((y + 89))
sleep 1.5
compact=$(window Pellomar) || fail "no compact view"
IFS='| ' read -r _ c_left c_top c_width c_height _ _ c_topmost c_caption <<<"$compact"
[[ "$c_topmost" == 1 && "$c_caption" == 0 ]] ||
    fail "compact view: topmost $c_topmost, caption $c_caption ($compact)"
shot compact-view
# Its right-button menu leads back to the full view: its last entry, after START, STOP, NOTE…
# and a separator.
menu_x=$((c_left + c_width / 2))
menu_y=$((c_top + c_height / 2))
click "$menu_x" "$menu_y" 3
sleep 1
shot compact-menu
click $((menu_x + 63)) $((menu_y + 83))
sleep 1.5
window Pellomar | grep -q '|660 531|' || fail "the full view did not come back"

# The close box asks first.
click $((left + width - 12)) $((top + 12))
question=$(window "Pellomar Message") || fail "the close box asked nothing"
probe
grep -q '^Pellomar|' "$out/windows.txt" || fail "the main window went before the answer"
shot exit-question
read -r q_left q_top _ <<<"$(cut -d '|' -f 2 <<<"$question")"
# YES ends the program.
click $((q_left + 102)) $((q_top + 114))
for _ in $(seq 20); do
    probe
    grep -q '^Pellomar' "$out/windows.txt" || break
    sleep 0.5
done
grep -q '^Pellomar' "$out/windows.txt" && fail "YES did not end the program"
echo "smoke run passed; screenshots in $out"
