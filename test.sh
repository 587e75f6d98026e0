#!/usr/bin/env bash
# Installs what is missing, builds Pellomar and runs every test headless through ctest: first
# the Release build, then the debug build under AddressSanitizer and UndefinedBehaviorSanitizer.
# With PELLOMAR_FUZZ=1 (or once build/fuzz is configured) each libFuzzer target then runs for
# PELLOMAR_FUZZ_SECONDS (20 by default). PELLOMAR_BUILD_JOBS caps the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
jobs=()
[[ -n "${PELLOMAR_BUILD_JOBS:-}" ]] && jobs=(-j "$PELLOMAR_BUILD_JOBS")

for preset in default debug; do
    echo "== $preset build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" "${jobs[@]}"
    ctest --preset "$preset"
done

if [[ "${PELLOMAR_FUZZ:-0}" == 1 || -f build/fuzz/CMakeCache.txt ]]; then
    echo "== fuzz build"
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz "${jobs[@]}"
    seconds="${PELLOMAR_FUZZ_SECONDS:-20}"
    mkdir -p build/fuzz/artifacts
    for target in duration_readers table_entries rewrite; do
        # New inputs go to the build's corpus; the seeds in the tree are only read.
        mkdir -p "build/fuzz/corpus/$target"
        log="build/fuzz/fuzz_$target.log"
        if ! "build/fuzz/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix=build/fuzz/artifacts/ "build/fuzz/corpus/$target" \
            "tests/fuzz/corpus/$target" >"$log" 2>&1; then
            tail -n 40 "$log"
            echo "fuzz_$target found a fault; the input is in build/fuzz/artifacts" >&2
            exit 1
        fi
        echo "fuzz_$target: $(grep -o 'number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*') runs in ${seconds} s"
    done
fi
