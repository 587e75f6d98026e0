#!/usr/bin/env bash
# Builds the benchmark (Release, in build/bench) and runs it; the last lines hold one verdict
# per target.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh test
cmake --preset bench >/dev/null
cmake --build --preset bench
exec build/bench/bench/pellomar_bench "$@"
