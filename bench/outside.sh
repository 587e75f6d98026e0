#!/usr/bin/env bash
# Measures the program from outside, as the desktop sees it, under Xvfb and openbox: start-up to
# the painted main window (median of RUNS), the Report window from its menu entry to the screen
# against that, pellomar-report --period all against cat of the same logs, then the compact
# view's share of one core over SECONDS with the entry empty, from /proc, on generated histories
# of 200 logs.
#   bench/outside.sh [SECONDS] [RUNS]     (60 and 5 by default)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
runs=${2:-5}
scripts/install-deps.sh test
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
tools=$PWD/build/bench/bench
program=$PWD/build/bench/src/pellomar

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

exec 3< <(exec Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
pids+=($!)
read -r display <&3
export DISPLAY=:$display
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

task_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ns += $1} END {print ns}'; }

for per_log in 250 5000; do
    home=$work/home-$per_log
    mkdir -p "$home/appdata" "$work/runtime-$per_log"
    chmod 700 "$work/runtime-$per_log"
    sessions=$("$tools/synthetic_history" "$home/Documents/Pellomar/Pellomar_Logs" 200 "$per_log")
    start() {
        env HOME="$home" APPDATA="$home/appdata" XDG_RUNTIME_DIR="$work/runtime-$per_log" \
            QT_QPA_PLATFORM=xcb "$tools/paint_watch" Pellomar AABFDE "$program"
    }
    painted=()
    for _ in $(seq "$runs"); do
        read -r _ pid _ _ _ ms < <(start)
        painted+=("$ms")
        kill "$pid"
        while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
    done
    median=$(printf '%s\n' "${painted[@]}" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')

    read -r _ pid _ _ _ _ < <(start)
    pids+=("$pid")
    sleep 1
    # The View menu's Report entry, to the Report window on the screen (all logs read, the
    # table filled), against the start-up's first load measured above.
    window=$(xdotool search --onlyvisible --name '^Pellomar$' | head -n 1)
    xdotool mousemove --window "$window" 20 10 click 1
    sleep 0.5
    xdotool key Down Down
    opened=$(date +%s%N)
    xdotool key Return
    # xdotool looks every half second: below that, a bound rather than a measure.
    xdotool search --sync --onlyvisible --name '^Pellomar Report$' >/dev/null
    report_ms=$((($(date +%s%N) - opened) / 1000000))
    # Closed as its title bar would close it (openbox's Alt+F4).
    xdotool key alt+F4
    sleep 1
    # pellomar-report over all time against cat of all logs, fastest of RUNS each.
    logs=$home/Documents/Pellomar/Pellomar_Logs
    fastest() {
        local best=
        for _ in $(seq "$runs"); do
            local began=$(date +%s%N)
            "$@" >/dev/null
            local ms=$((($(date +%s%N) - began) / 1000000))
            [[ -z $best || $ms -lt $best ]] && best=$ms
        done
        echo "$best"
    }
    cat_ms=$(fastest cat "$logs"/*.txt)
    command_ms=$(fastest env HOME="$home" "$program-report" --period all)
    awk -v s="$sessions" -v r="$report_ms" -v m="$median" -v c="$command_ms" -v k="$cat_ms" \
        'BEGIN { printf "outside %d sessions: Report window %d ms (%.2fx of start-up); pellomar-report --period all %d ms, cat %d ms (%.2fx)\n", s, r, r / (m > 0 ? m : 1), c, k, c / (k > 0 ? k : 1) }'

    # The View menu, then its third entry: the compact view.
    window=$(xdotool search --onlyvisible --name '^Pellomar$' | head -n 1)
    xdotool mousemove --window "$window" 20 10 click 1
    sleep 0.5
    xdotool key Down Down Down Return
    sleep 1
    if ! xdotool search --onlyvisible --name '^Pellomar$' getwindowgeometry %@ | grep -q '270x85'; then
        echo "the compact view did not open" >&2
        exit 1
    fi
    before=$(task_ns "$pid")
    sleep "$seconds"
    after=$(task_ns "$pid")
    kill "$pid"
    awk -v s="$sessions" -v m="$median" -v r="$runs" -v ns=$((after - before)) -v t="$seconds" \
        'BEGIN { printf "outside %d sessions: start-up to the painted window %.0f ms (median of %d); compact view %.3f %% of one core over %d s\n", s, m, r, 100 * ns / (t * 1e9), t }'
done
