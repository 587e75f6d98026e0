#!/usr/bin/env bash
# The end of a Windows session with a session running in the real pellomar.exe, under Wine's own
# window system on a private Xvfb: a log-off (WM_QUERYENDSESSION and WM_ENDSESSION with
# ENDSESSION_LOGOFF, sent with SendMessageTimeout as Windows sends them), a Restart Manager
# close (ENDSESSION_CLOSEAPP) and Wine's own `wineboot --end-session`. Each time the program
# must end by itself with exit code 0, without the exit question, leaving an autosave file that
# holds the whole session up to its last second; the next start then offers the recovery.
#   test-end-session.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
here=$(cd "$(dirname "$0")" && pwd)

export WINEPREFIX="$out/prefix"
export WINEDEBUG=-all
if [[ -e "$out" ]]; then
    [[ -f "$out/.pellomar-end-session" ]] || { echo "$out exists and is not this test's" >&2; exit 1; }
    rm -rf "$out"
fi
mkdir -p "$out"
touch "$out/.pellomar-end-session"
"$here/wine-prefix.sh" "$WINEPREFIX"

probe_exe="$build/tests/bin/window_probe.exe"
closer="$build/bin/close_running.exe"
# shellcheck source=wine-display.sh
source "$here/wine-display.sh"
start_display

fail() {
    echo "FAIL: $*" >&2
    import -window root "$out/failure.png" || true
    exit 1
}
click() { xdotool mousemove "$1" "$2" click 1; }

export WINEQT_QPA_PLATFORM=windows:fontengine=directwrite
program=$(windows_path "$build/bin/pellomar.exe")
user_folder=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
autosave="$user_folder/AppData/Roaming/Pellomar/autosave.txt"

# Starts the program and a session of "Work" in it; sets $pid (the Wine loader's process).
start_session() {
    /usr/lib/wine/wine64 "$program" >>"$out/pellomar.log" 2>&1 &
    pid=$!
    local main left top width height client_width client_height border x y
    main=$(window Pellomar) || fail "the main window did not appear"
    IFS='| ' read -r _ left top width height client_width client_height _ _ <<<"$main"
    border=$(((width - client_width) / 2))
    x=$((left + border))
    y=$((top + height - client_height - border))
    sleep 1
    click $((x + 205)) $((y + 73))
    xdotool type --delay 50 Work
    click $((x + 111)) $((y + 256))
    started=$(date +%s)
}

# Waits up to 20 s for the program to end; its exit code must be 0.
expect_ended() {
    local i
    for ((i = 0; i < 200; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "$1: the program still runs"
    local code=0
    wait "$pid" || code=$?
    [[ $code == 0 ]] || fail "$1: the program ended with $code"
}

# The autosave file names the log and holds the session up to the moment the end was sent,
# give or take a second for the clicks and the answer; no autosave tick has run (the session is
# far shorter than a minute).
expect_whole_session() {
    local what=$1 ended=$2 lines
    [[ -f "$autosave" ]] || fail "$what: no autosave file"
    mapfile -t lines < <(tr -d '\r' <"$autosave")
    [[ "${lines[0]}" == Work && ${#lines[@]} == 4 ]] || fail "$what: autosave file $(od -c "$autosave" | head)"
    local seconds=$((10#${lines[3]:6:2} + 60 * 10#${lines[3]:3:2}))
    local lasted=$((ended - started))
    ((seconds >= lasted - 1 && seconds <= lasted + 2)) ||
        fail "$what: the autosave file holds ${lines[3]} of a session that lasted $lasted s"
    echo "$what: ended with exit code 0, autosave holds ${lines[3]} of $lasted s"
}

# The next start finds the autosave file and asks; then it is ended the same way, idle.
expect_recovery_offered() {
    /usr/lib/wine/wine64 "$program" >>"$out/pellomar.log" 2>&1 &
    pid=$!
    window "Pellomar Message" >/dev/null || fail "$1: the next start offered no recovery"
    import -window root "$out/$1-recovery.png"
    /usr/lib/wine/wine64 "$closer" "$program" 20 || fail "$1: the recovery window kept the program"
    expect_ended "$1, at the recovery window"
    [[ -f "$autosave" ]] || fail "$1: ending at the recovery window removed the autosave file"
    rm -f "$autosave"
}

for reason in logoff closeapp; do
    start_session
    sleep 4
    flag=()
    [[ $reason == logoff ]] && flag=(--logoff)
    ended=$(date +%s)
    /usr/lib/wine/wine64 "$closer" "${flag[@]}" "$program" 20 >"$out/$reason.txt" ||
        fail "$reason: $(cat "$out/$reason.txt")"
    expect_ended "$reason"
    expect_whole_session "$reason" "$ended"
    expect_recovery_offered "$reason"
done

start_session
sleep 4
ended=$(date +%s)
/usr/lib/wine/wine64 wineboot --end-session >/dev/null 2>&1
expect_ended "wineboot --end-session"
expect_whole_session "wineboot --end-session" "$ended"
expect_recovery_offered wineboot
echo "PASS"
