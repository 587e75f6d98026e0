#!/usr/bin/env bash
# The one list of Debian packages Pellomar needs to build, test, benchmark and look right.
# Installs only what is missing; does nothing when everything is present.
set -euo pipefail

PACKAGES=(
    cmake
    ninja-build
    g++
    pkg-config
    qt6-base-dev
    libgl-dev
    libbenchmark-dev
    clang
    libclang-rt-14-dev
    fonts-crosextra-carlito
    fonts-noto-color-emoji
    xvfb
    xauth
    openbox
    libx11-dev
    libxtst-dev
    imagemagick
    dpkg-dev
    desktop-file-utils
)

missing=()
for pkg in "${PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

if [[ ${#missing[@]} -eq 0 ]]; then
    exit 0
fi

if ! command -v apt-get >/dev/null 2>&1; then
    echo "Pellomar needs these packages, but apt-get is not available: ${missing[*]}" >&2
    exit 1
fi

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
