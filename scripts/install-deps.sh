#!/usr/bin/env bash
# The Debian packages Pellomar needs, in three lists: `run` (build, run and look right), `test`
# (the run list and what the tests, checks and benchmark add; the default) and `windows` (the
# MinGW-w64 cross build, its tests under Wine and its installer). Installs only what is missing;
# does nothing when everything is present.
set -euo pipefail

# What building and running Pellomar needs: ./run.sh.
RUN_PACKAGES=(
    cmake
    ninja-build
    g++
    qt6-base-dev
    libgl-dev
    libx11-dev
    libxss-dev
    fonts-crosextra-carlito
    fonts-noto-color-emoji
    xdg-utils
)

# What the tests, the checks, the benchmark and the screenshots need besides: ./test.sh.
TEST_PACKAGES=(
    pkg-config
    libbenchmark-dev
    clang
    libclang-rt-14-dev
    clang-format
    clang-tidy
    xvfb
    xauth
    openbox
    xdotool
    libxtst-dev
    imagemagick
    dpkg-dev
    desktop-file-utils
    syncthing
)

# What ./test-windows.sh needs: Qt's host tools and its source package, the cross compiler, Wine
# and NSIS, and the fonts, display and input the runs under Wine use.
WINDOWS_PACKAGES=(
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
    xdotool
    imagemagick
)

case "${1:-test}" in
run) PACKAGES=("${RUN_PACKAGES[@]}") ;;
test) PACKAGES=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
windows) PACKAGES=("${WINDOWS_PACKAGES[@]}") ;;
*)
    echo "usage: $0 [run|test|windows]" >&2
    exit 2
    ;;
esac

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

# An unattended upgrade often holds the package lock on a fresh desktop: wait for it.
LOCK_WAIT_SECONDS=600
apt_lock=(-o "DPkg::Lock::Timeout=$LOCK_WAIT_SECONDS")
echo "Installing missing packages: ${missing[*]}"
echo "(if another program holds the package lock, this waits for it, up to $((LOCK_WAIT_SECONDS / 60)) minutes)"
"${SUDO[@]}" apt-get "${apt_lock[@]}" update -qq
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get "${apt_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
