#!/usr/bin/env bash
# Measures the program from outside, as the desktop sees it, under Xvfb and openbox, on generated
# histories of 200 logs: start-up to the painted main window (median of RUNS), then the share of
# one core over SECONDS, from /proc, of the compact view with the entry empty and of the idle
# main window with the focus off the entry; the Report window from its menu entry to the screen
# against the start-up, and pellomar-report --period all against cat of the same logs. Each
# history's figures are printed beside those of
# an empty log folder measured in the same run; "future" is the largest history with every
# log's modification time a day ahead, as after a clock corrected backwards.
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

task_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ns += $1} END {printf "%.0f\n", ns}'; }

# The share of one core the process takes over the measuring time, in per cent.
share() {
    local before after
    before=$(task_ns "$1")
    sleep "$seconds"
    after=$(task_ns "$1")
    awk -v ns=$((after - before)) -v t="$seconds" 'BEGIN { printf "%.3f", 100 * ns / (t * 1e9) }'
}

# The first visible window whose name matches, waited for and looked for every 20 ms. A window
# that goes away while xdotool asks about it (a menu closing) fails that one search, not the wait.
visible_window() {
    local deadline=$((SECONDS + 30)) found
    while ((SECONDS < deadline)); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
        if [[ -n $found ]]; then
            echo "$found"
            return 0
        fi
        sleep 0.02
    done
    echo "no window named $1 appeared" >&2
    return 1
}
main_window() { visible_window '^Pellomar$'; }

declare -A compact idle
for history in empty 250 5000 future; do
    home=$work/home-$history
    folder=$home/Documents/Pellomar/Pellomar_Logs
    mkdir -p "$home/appdata" "$folder" "$work/runtime-$history"
    chmod 700 "$work/runtime-$history"
    case $history in
    empty) sessions=0 ;;
    future)
        sessions=$("$tools/synthetic_history" "$folder" 200 5000)
        find "$folder" -name '*.txt' -exec touch -m -d 'tomorrow' {} +
        ;;
    *) sessions=$("$tools/synthetic_history" "$folder" 200 "$history") ;;
    esac
    start() {
        env HOME="$home" APPDATA="$home/appdata" XDG_RUNTIME_DIR="$work/runtime-$history" \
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
    window=$(main_window)
    if [[ $history == empty || $history == 5000 ]]; then
        # The focus from the entry, whose cursor blinks, to the SEARCH button.
        xdotool windowactivate --sync "$window" key Tab
        sleep 3
        idle[$history]=$(share "$pid")
    fi
    # The View menu's Report entry, to the Report window on the screen (all logs read, the
    # table filled), against the start-up's first load measured above.
    xdotool mousemove --window "$window" 20 10 click 1
    sleep 0.5
    xdotool key Down Down
    opened=$(date +%s%N)
    xdotool key Return
    visible_window '^Pellomar Report$' >/dev/null
    report_ms=$((($(date +%s%N) - opened) / 1000000))
    # Closed as its title bar would close it (openbox's Alt+F4).
    xdotool key alt+F4
    sleep 1
    # pellomar-report over all time against cat of all logs, fastest of RUNS each. A command
    # that failed measured nothing: the run stops there.
    logs=$home/Documents/Pellomar/Pellomar_Logs
    fastest() {
        local best=
        for _ in $(seq "$runs"); do
            local began
            began=$(date +%s%N)
            "$@" >/dev/null || {
                echo "$* failed while measured" >&2
                return 1
            }
            local ms=$((($(date +%s%N) - began) / 1000000))
            [[ -z $best || $ms -lt $best ]] && best=$ms
        done
        echo "$best"
    }
    # /dev/null first: the empty folder's list is empty, and cat without files reads its input.
    mapfile -d '' -t log_files < <(find "$logs" -maxdepth 1 -type f -name '*.txt' -print0 | sort -z)
    cat_ms=$(fastest cat /dev/null "${log_files[@]}")
    command_ms=$(fastest env HOME="$home" "$program-report" --period all)
    awk -v s="$sessions" -v r="$report_ms" -v m="$median" -v c="$command_ms" -v k="$cat_ms" \
        'BEGIN { printf "outside %d sessions: Report window %d ms (%.2fx of start-up); pellomar-report --period all %d ms, cat %d ms (%.2fx)\n", s, r, r / (m > 0 ? m : 1), c, k, c / (k > 0 ? k : 1) }'

    # The View menu, then its third entry: the compact view.
    window=$(main_window)
    xdotool mousemove --window "$window" 20 10 click 1
    sleep 0.5
    xdotool key Down Down Down Return
    sleep 1
    if ! xdotool getwindowgeometry "$(main_window)" | grep -q '270x85'; then
        echo "the compact view did not open" >&2
        exit 1
    fi
    # Past the first seconds, in which a log written just before its reading is read again.
    sleep 3
    compact[$history]=$(share "$pid")
    kill "$pid"
    printf 'outside %s (%d sessions): start-up to the painted window %.0f ms (median of %d); compact view %s %% of one core over %d s (empty folder %s %%)' \
        "$history" "$sessions" "$median" "$runs" "${compact[$history]}" "$seconds" "${compact[empty]}"
    if [[ -n ${idle[$history]:-} ]]; then
        printf '; idle main window %s %% (empty folder %s %%)' "${idle[$history]}" "${idle[empty]}"
    fi
    printf '\n'
done
awk -v f="${compact[future]}" -v n="${compact[5000]}" \
    'BEGIN { printf "outside future-dated against normal, compact view: %.2fx\n", (n > 0 ? f / n : 0) }'
