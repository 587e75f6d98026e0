#!/usr/bin/env bash
# Cross-builds Pellomar for 64-bit Windows with MinGW-w64 and runs its suite under Wine, with
# the offscreen platform, in a private Wine prefix inside the build folder; then one smoke run of
# the real pellomar.exe under Wine's own window system on a private Xvfb. The NSIS installer is
# installed, started and uninstalled in a fresh prefix by ctest's test_windows_installer.
# Installs what is missing and builds the Qt for Windows cache first when it is not there (see
# scripts/windows/build-qt.sh). PELLOMAR_BUILD_JOBS caps the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")"

scripts/windows/install-deps.sh
PELLOMAR_QT_MINGW=$(scripts/windows/build-qt.sh)
export PELLOMAR_QT_MINGW

jobs=(-j "${PELLOMAR_BUILD_JOBS:-4}")
echo "== windows build (Qt in $PELLOMAR_QT_MINGW, $(/usr/lib/wine/wine64 --version))"
cmake --preset windows >/dev/null
cmake --build --preset windows "${jobs[@]}"
ctest --preset windows
echo "== smoke run of pellomar.exe under Wine's window system"
scripts/windows/smoke.sh build/windows
