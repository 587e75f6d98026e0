#!/usr/bin/env bash
# Builds qtbase for 64-bit Windows (MinGW-w64) from Debian's own source package, the same
# version as the host's Qt, whose moc, rcc and uic serve as the host tools. Only the modules
# Pellomar uses are built. The result is a cache folder outside the repository, keyed by the Qt
# version and this script's hash; when it is complete already, nothing is done.
#
#   build-qt.sh            build the cache if missing, then print its folder
#   build-qt.sh --prefix   only print the folder the cache lives (or would live) in
#
# PELLOMAR_QT_MINGW overrides the folder; PELLOMAR_QT_BUILD_JOBS the parallel jobs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

QT_VERSION=6.4.2
key=$(cat "$here/build-qt.sh" "$here/mingw-toolchain.cmake" | sha256sum | cut -c1-12)
prefix=${PELLOMAR_QT_MINGW:-$HOME/.cache/pellomar/qt-$QT_VERSION-mingw64-$key}
marker="$prefix/.pellomar-complete"

if [[ "${1:-}" == --prefix ]]; then
    echo "$prefix"
    exit 0
fi
if [[ -f "$marker" ]]; then
    echo "$prefix"
    exit 0
fi

"$here/install-deps.sh" >&2

host_version=$(dpkg-query -W -f='${Version}' libqt6core6)
case "$host_version" in
    "$QT_VERSION"+*) ;;
    *)
        echo "The host's Qt is $host_version, but this script builds $QT_VERSION." >&2
        exit 1
        ;;
esac

work="$prefix.work"
# Both folders are this script's own: a half-made cache from an earlier run is started afresh.
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/sources.list.d" "$work/apt/lists/partial" "$work/src"

# The machine's own Debian mirror, read from its apt sources (deb822 or one-line format).
mirror=$(
    {
        awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null || true
        awk '$1 == "deb" && $0 ~ /bookworm/ {for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' \
            /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true
    } | grep -v security | head -n 1
)
if [[ -z "$mirror" ]]; then
    echo "No Debian archive found in this machine's apt sources (/etc/apt/sources.list*): add one, then run this again." >&2
    exit 1
fi

# A private apt configuration: the deb-src entry never goes into the system's.
cat >"$work/apt/sources.list.d/qt-source.sources" <<EOF
Types: deb-src
URIs: $mirror
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
apt_private=(
    -o Dir::Etc::SourceList=/dev/null
    -o Dir::Etc::SourceParts="$work/apt/sources.list.d"
    -o Dir::State::Lists="$work/apt/lists"
    -o Dir::Cache::Archives="$work/apt"
    -o APT::Sandbox::User=root
)

started=$(date +%s)
echo "== Qt $QT_VERSION for MinGW-w64 into $prefix (from $mirror)" >&2
apt-get -qq "${apt_private[@]}" update >&2
(cd "$work/src" && apt-get -qq "${apt_private[@]}" source "qt6-base=$host_version" >&2)
source_dir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[[ -n "$source_dir" ]] || {
    echo "apt-get source gave no qt6-base folder" >&2
    exit 1
}

# Qt records the toolchain file's path in its CMake files, so the cache carries its own copy.
mkdir -p "$prefix"
cp "$here/mingw-toolchain.cmake" "$prefix/mingw-toolchain.cmake"

jobs=${PELLOMAR_QT_BUILD_JOBS:-10}
# Debian's +dfsg source lacks wintab.h, so tablet events are off; OpenGL stays on (desktop)
# because the windows platform plugin of 6.4.2 does not build without it.
cmake -S "$source_dir" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF \
    -DQT_BUILD_TESTS=OFF \
    -DQT_BUILD_BENCHMARKS=OFF \
    -DINPUT_opengl=desktop \
    -DFEATURE_tabletevent=OFF \
    -DFEATURE_sql=OFF \
    -DFEATURE_dbus=OFF \
    -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF \
    -DFEATURE_xml=OFF \
    -DFEATURE_testlib_selfcover=OFF \
    >"$work/configure.log" 2>&1 || {
    tail -n 60 "$work/configure.log" >&2
    exit 1
}
cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 || {
    grep -m 20 -B 2 -A 8 'error' "$work/build.log" >&2 || tail -n 60 "$work/build.log" >&2
    exit 1
}
cmake --install "$work/build" >"$work/install.log" 2>&1

for plugin in platforms/qwindows.dll platforms/qoffscreen.dll; do
    [[ -f "$prefix/plugins/$plugin" ]] || {
        echo "The build made no $plugin" >&2
        exit 1
    }
done

seconds=$(($(date +%s) - started))
printf 'seconds=%s\ncores=%s\njobs=%s\n' "$seconds" "$(nproc)" "$jobs" >"$prefix/build-time.txt"
rm -rf "$work"
touch "$marker"
echo "== Qt built in $seconds s on $(nproc) cores" >&2
echo "$prefix"
