#!/usr/bin/env bash
# Redraws resources/logo.png and resources/icon.ico from scripts/draw-images.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
g++ -std=c++20 -fPIC -O1 scripts/draw-images.cpp -o "$out/draw-images" \
    $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$out/draw-images" resources
