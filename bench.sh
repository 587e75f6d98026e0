#!/usr/bin/env bash
# Builds the benchmark (Release) and runs it; the last lines hold one verdict per target.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake --preset default -DPELLOMAR_BUILD_BENCH=ON >/dev/null
cmake --build --preset default --target pellomar_bench
exec build/release/bench/pellomar_bench "$@"
