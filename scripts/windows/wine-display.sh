# Shared by the smoke run and the installer test: a private Xvfb, Wine's desktop on it, and
# Windows' own view of the top-level windows (window_probe.exe). Source it with $out (a folder
# for files) and $probe_exe (window_probe.exe) set.

xvfb_pid=
stop_display() {
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    rm -f "$out/display"
}
trap stop_display EXIT

start_display() {
    local fd
    exec {fd}>"$out/display"
    Xvfb -displayfd "$fd" -screen 0 1280x800x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [[ -s "$out/display" ]] && break
        sleep 0.1
    done
    export DISPLAY=":$(cat "$out/display")"
    use_virtual_desktop
}

windows_path() { echo "Z:${1//\//\\}"; }

# Every program of the prefix on one emulated Windows desktop, with its title bars and close
# boxes drawn as Windows draws them; there is no X window manager.
use_virtual_desktop() {
    /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f \
        >/dev/null 2>&1
    /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default \
        /d 1280x800 /f >/dev/null 2>&1
    /usr/lib/wine/wineserver -w
}

# Runs a Windows program on that desktop, in the background.
run_on_desktop() {
    /usr/lib/wine/wine64 "$@" &
}

probe() {
    rm -f "$out/windows.txt"
    /usr/lib/wine/wine64 "$probe_exe" "$(windows_path "$out/windows.txt")"
}

# The line of the window with that title, after waiting up to 20 s for it.
window() {
    for _ in $(seq 40); do
        probe
        if line=$(tr -d '\r' <"$out/windows.txt" | grep "^$1|"); then
            echo "$line"
            return 0
        fi
        sleep 0.5
    done
    echo "no window \"$1\" appeared; windows: $(cat "$out/windows.txt")" >&2
    return 1
}
