#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds Pellomar and runs every test headless
# through ctest: first the Release build, then the debug build under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the core's tests under ThreadSanitizer; clang-tidy checks the
# program's and the tests' sources in between. Ends with one verdict line for the suites.
#   --quick   the formatting check, the Release build and the unit tests (ctest -L unit) only
# With PELLOMAR_FUZZ=1 (or once build/fuzz is configured) each libFuzzer target then runs for
# PELLOMAR_FUZZ_SECONDS (20 by default). PELLOMAR_BUILD_JOBS caps the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")"

quick=0
case "${1:-}" in
"") ;;
--quick) quick=1 ;;
*)
    echo "usage: $0 [--quick]" >&2
    exit 2
    ;;
esac

scripts/install-deps.sh test
started=$SECONDS

export QT_QPA_PLATFORM=offscreen
jobs=()
[[ -n "${PELLOMAR_BUILD_JOBS:-}" ]] && jobs=(-j "$PELLOMAR_BUILD_JOBS")

echo "== format"
mapfile -t sources < <(find src tests bench scripts \( -name '*.cpp' -o -name '*.h' \) -type f | sort)
mkdir -p build
if ! clang-format --dry-run --Werror "${sources[@]}" 2>build/format.log; then
    head -n 40 build/format.log
    echo "clang-format would change the files above; run: clang-format -i <file>" >&2
    exit 1
fi
echo "clang-format: no changes"

# Runs one suite; prints the skipped cases with their reasons and leaves "passed/total" in
# suite_result, "failed" in suite_failed.
run_suite() {
    local preset=$1
    shift
    local log="build/ctest-$preset.log"
    local status
    set +e
    ctest --preset "$preset" "$@" 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    set -e
    local summary total failed skipped disabled
    summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"${summary:-out of 0}")
    failed=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"${summary:-passed, 0 tests failed}")
    # ctest's total counts a skipped test but not a disabled one (a test of another system).
    skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .*\(Skipped\)' "$log" || true)
    disabled=$(grep -cE '^[[:space:]]*[0-9]+ - .*\(Disabled\)' "$log" || true)
    # A QSKIP inside a test: the case and its reason, from the tests' own output.
    local last="build/${preset_dirs[$preset]}/Testing/Temporary/LastTest.log"
    if [[ -f "$last" ]]; then
        grep -E '^SKIP   : ' "$last" | sed -E 's/^SKIP   : /skipped: /' || true
    fi
    suite_result="$((total - failed - skipped))/$((total + disabled))"
    local not_run=""
    [[ "$skipped" -gt 0 ]] && not_run="$skipped skipped"
    [[ "$disabled" -gt 0 ]] && not_run+="${not_run:+, }$disabled disabled on this system"
    [[ -n "$not_run" ]] && suite_result+=" ($not_run)"
    suite_failed=$((failed > 0 || status != 0 ? 1 : 0))
}

declare -A preset_dirs=([default]=release [debug]=debug [tsan]=tsan)
verdict=()
failed_any=0

echo "== default build"
cmake --preset default >/dev/null
cmake --build --preset default "${jobs[@]}"

if [[ $quick -eq 1 ]]; then
    run_suite default -L '^unit$'
    echo "release unit $suite_result passed in $((SECONDS - started)) s"
    exit "$suite_failed"
fi

echo "== clang-tidy"
tidy_jobs="${PELLOMAR_BUILD_JOBS:-$(nproc)}"
if ! run-clang-tidy -p build/release -j "$tidy_jobs" -quiet "$PWD/src/" "$PWD/tests/" \
    >build/clang-tidy.log 2>&1; then
    grep -E 'warning:|error:' -A3 build/clang-tidy.log | head -n 60
    echo "clang-tidy found the problems above (build/clang-tidy.log)" >&2
    exit 1
fi
echo "clang-tidy: no findings"

run_suite default
verdict+=("release $suite_result")
failed_any=$((failed_any | suite_failed))

echo "== debug build"
cmake --preset debug >/dev/null
cmake --build --preset debug "${jobs[@]}"
run_suite debug
verdict+=("sanitizers $suite_result")
failed_any=$((failed_any | suite_failed))

echo "== tsan build"
cmake --preset tsan >/dev/null
cmake --build --preset tsan "${jobs[@]}"
run_suite tsan
verdict+=("thread sanitizer $suite_result")
failed_any=$((failed_any | suite_failed))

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

verdicts=$(printf '%s, ' "${verdict[@]}")
if [[ $failed_any -eq 0 ]]; then
    echo "${verdicts%, } passed in $((SECONDS - started)) s"
else
    echo "${verdicts%, } passed; FAILED in $((SECONDS - started)) s"
fi
exit "$failed_any"
