#!/usr/bin/env bash
# Installs what is missing, builds Pellomar and runs every test headless through ctest.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen

cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default
