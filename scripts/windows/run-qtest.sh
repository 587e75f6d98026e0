#!/usr/bin/env bash
# Runs a QtTest program under Wine and prints its results. Under Wine 8 a QtTest program's own
# stdout stays empty while its -o file is written, so the results go through a file. Wine keeps
# the host's QT_* variables from Windows programs and passes WINEQT_* on as QT_* instead.
#   run-qtest.sh PROGRAM.exe [ARGUMENTS...]
set -uo pipefail
program=$1
shift
for name in $(compgen -e); do
    [[ "$name" == QT_* ]] && export "WINE$name=${!name}"
done
results=$(mktemp "${TMPDIR:-/tmp}/qtest.XXXXXX")
trap 'rm -f "$results"' EXIT
/usr/lib/wine/wine64 "$program" "$@" -o "$results,txt"
status=$?
cat "$results"
exit "$status"
