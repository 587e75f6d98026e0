#!/usr/bin/env bash
# The Debian packages the Windows cross build, its tests under Wine and its installer need.
# Installs only what is missing; does nothing when everything is present.
set -euo pipefail

PACKAGES=(
    cmake
    ninja-build
    dpkg-dev
    qt6-base-dev
    g++-mingw-w64-x86-64-posix
    gcc-mingw-w64-x86-64-posix
    binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev
    wine64
    nsis
    fonts-crosextra-carlito
    fonts-noto-color-emoji
    xvfb
    xauth
    imagemagick
)

missing=()
for pkg in "${PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

command -v apt-get >/dev/null 2>&1 || {
    echo "The Windows build needs these packages, but apt-get is not available: ${missing[*]}" >&2
    exit 1
}
SUDO=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null 2>&1 || {
        echo "Missing packages (${missing[*]}) and no sudo to install them." >&2
        exit 1
    }
    SUDO=(sudo)
fi

echo "Installing missing packages: ${missing[*]}"
"${SUDO[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
