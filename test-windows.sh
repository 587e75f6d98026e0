#!/usr/bin/env bash
# Cross-builds Pellomar for 64-bit Windows with MinGW-w64 and runs its suite under Wine, with
# the offscreen platform, in a private Wine prefix inside the build folder; then one smoke run of
# the real pellomar.exe under Wine's own window system on a private Xvfb. The NSIS installer is
# installed, started and uninstalled in a fresh prefix by ctest's test_windows_installer.
# Installs what is missing and builds the Qt for Windows cache first when it is not there (see
# scripts/windows/build-qt.sh), saying every 30 s how far it got. Configuring says which tests
# do not run here and why. Ends with one verdict line for the suite and the smoke run.
# PELLOMAR_BUILD_JOBS caps the build's parallel jobs, PELLOMAR_QT_BUILD_JOBS the Qt build's.
set -euo pipefail
cd "$(dirname "$0")"

scripts/windows/install-deps.sh
started=$SECONDS

# The Qt build writes ninja's "[step/steps]" lines into build.log of its work folder (the cache
# folder's name with ".work" added) and nothing to the terminal for minutes: this reads them.
build_qt_with_progress() {
    local prefix output pid status=0 last_report=$SECONDS steps
    prefix=$(scripts/windows/build-qt.sh --prefix)
    output=$(mktemp)
    scripts/windows/build-qt.sh >"$output" &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        sleep 1
        ((SECONDS - last_report >= 30)) || continue
        last_report=$SECONDS
        # Compiler warnings can fill the log's end: the last step line is looked for further back.
        steps=$(tail -c 262144 "$prefix.work/build.log" 2>/dev/null |
            grep -oE '^\[[0-9]+/[0-9]+\]' | tail -n 1 | tr -d '[]' || true)
        if [[ -n "$steps" ]]; then
            echo "Qt build: step ${steps%/*} of ${steps#*/} after $((SECONDS - started)) s"
        elif [[ -f "$prefix.work/build.log" ]]; then
            echo "Qt build: compiling after $((SECONDS - started)) s"
        else
            echo "Qt build: fetching and configuring the source after $((SECONDS - started)) s"
        fi
    done
    wait "$pid" || status=$?
    PELLOMAR_QT_MINGW=$(tail -n 1 "$output")
    rm -f "$output"
    return "$status"
}
build_qt_with_progress
export PELLOMAR_QT_MINGW

jobs=(-j "${PELLOMAR_BUILD_JOBS:-4}")
echo "== windows build (Qt in $PELLOMAR_QT_MINGW, $(/usr/lib/wine/wine64 --version))"
mkdir -p build
if ! cmake --preset windows >build/windows-configure.log 2>&1; then
    cat build/windows-configure.log
    exit 1
fi
# Each test that needs Linux itself says so when configured.
sed -nE 's/^-- (.* does not run on .*)/not run here: \1/p' build/windows-configure.log
cmake --build --preset windows "${jobs[@]}"

log=build/ctest-windows.log
set +e
ctest --preset windows 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
# A QSKIP inside a test: the case and its reason, from the tests' own output.
last=build/windows/Testing/Temporary/LastTest.log
if [[ -f "$last" ]]; then
    grep -E '^SKIP   : ' "$last" | sed -E 's/^SKIP   : /skipped: /' || true
fi
# ctest's total leaves out the disabled tests (those that need Linux, listed above), and counts
# in those that skipped themselves.
summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"${summary:-out of 0}")
failed=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"${summary:-passed, 0 tests failed}")
skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .*\(Skipped\)' "$log" || true)
disabled=$(grep -cE '^[[:space:]]*[0-9]+ - .*\(Disabled\)' "$log" || true)
verdict="windows $((total - failed - skipped))/$total"
((skipped > 0)) && verdict+=" ($skipped skipped)"
((disabled > 0)) && verdict+=" ($disabled not run here)"
failed_any=$((failed > 0 || status != 0 ? 1 : 0))

echo "== smoke run of pellomar.exe under Wine's window system"
if scripts/windows/smoke.sh build/windows; then
    verdict+=", smoke 1/1"
else
    verdict+=", smoke 0/1"
    failed_any=1
fi

if [[ $failed_any -eq 0 ]]; then
    echo "$verdict passed in $((SECONDS - started)) s"
else
    echo "$verdict passed; FAILED in $((SECONDS - started)) s"
fi
exit "$failed_any"
