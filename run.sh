#!/usr/bin/env bash
# Installs what running needs if missing, builds the program alone (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")"

# A windowed program: say so plainly rather than let Qt abort with its platform plugin error.
system=$(uname -s)
if [[ "$system" != Darwin && "$system" != MINGW* && "$system" != MSYS* &&
      -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "Pellomar needs a graphical session (a desktop): neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
    echo "Run ./run.sh from a terminal on the desktop; ./test.sh runs the tests without one." >&2
    exit 1
fi

scripts/install-deps.sh run
cmake --preset default >/dev/null
cmake --build --preset default --target pellomar

exec build/release/src/pellomar "$@"
