# For scripts that run the installed program under Wine's own windows platform:
# a fresh Wine prefix with a home of its own, its own Xvfb, and the fonts a Windows machine has.
# Source it, then call wine_session_start FOLDER; wine_session_stop runs on exit.

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all
# No Mono or Gecko download prompt: Pellomar needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

wine_session_stop() {
    if [[ -n "${WINEPREFIX:-}" && -d "$WINEPREFIX" ]]; then
        "$WINESERVER" -k 2>/dev/null || true
    fi
    [[ -n "${WINE_SESSION_XVFB_PID:-}" ]] && kill "$WINE_SESSION_XVFB_PID" 2>/dev/null
    true
}

# FOLDER is this script's own and made afresh: it must be absent or hold its marker.
wine_session_start() {
    local folder=$1
    if [[ -e "$folder" ]]; then
        [[ -f "$folder/.pellomar-wine-session" ]] || fail "$folder exists and is not a session folder"
        rm -rf "$folder"
    fi
    mkdir -p "$folder/home" "$folder/fontconfig"
    touch "$folder/.pellomar-wine-session"
    trap wine_session_stop EXIT

    # Wine links the prefix's Documents and Desktop to $HOME: a home of its own keeps every
    # file the program writes inside the folder.
    export HOME="$folder/home"
    export WINEPREFIX="$folder/prefix"
    unset WINEPATH
    # Wine offers the host's fontconfig fonts to Windows programs, and Qt 6.4's GDI font engine
    # crashes in Wine's outline metrics of some of them (URW Type 1 fonts); Windows documents
    # those metrics as always filled in. A Windows machine has none of those fonts: only Wine's
    # own and the prefix's Fonts folder are offered, with Carlito there in Calibri's place.
    cat >"$folder/fontconfig/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><cachedir>$folder/fontconfig/cache</cachedir></fontconfig>
EOF
    export FONTCONFIG_FILE="$folder/fontconfig/fonts.conf"

    local display_file="$folder/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
    WINE_SESSION_XVFB_PID=$!
    local i
    for ((i = 0; i < 100; i++)); do
        [[ -s "$display_file" ]] && break
        sleep 0.1
    done
    [[ -s "$display_file" ]] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$display_file")"

    "$WINE" wineboot --init >/dev/null 2>&1
    # A crash ends the program instead of waiting behind Wine's crash dialog.
    "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1
    "$WINESERVER" -w
    local fonts="$WINEPREFIX/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    cp /usr/share/fonts/truetype/crosextra/Carlito-*.ttf "$fonts/" ||
        fail "Carlito is missing (fonts-crosextra-carlito)"
    WINE_USER_FOLDER=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d \
        ! -name Public | head -n 1)
    [[ -n "$WINE_USER_FOLDER" ]] || fail "the Wine prefix has no user folder"
}

# Waits up to $2 seconds (default 30) for a visible window named exactly $1; prints its id.
wait_for_window() {
    local name=$1 limit=${2:-30} id i
    for ((i = 0; i < limit * 10; i++)); do
        id=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -n 1)
        if [[ -n "$id" ]]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}
