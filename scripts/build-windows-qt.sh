#!/usr/bin/env bash
# Builds Qt for Windows (qtbase: Core, Gui, Widgets, Test and the Windows platform plugin) with
# mingw-w64 from the sources of Debian's qt6-base package, the same version as the host's Qt
# tools, which the cross build runs (moc, rcc, uic: QT_HOST_PATH=/usr). Installs it with Qt's
# German translations into a cache outside the repository, kept between builds and built anew
# when the host's Qt version changes. Prints the cache's path (the last line of the output).
# Usage: scripts/build-windows-qt.sh [JOBS]   (default 8; the build runs under nice)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-8}
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)  # e.g. 6.4.2+dfsg-10
upstream=${version%%+*}
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/vellamor
prefix=$cache_root/qt-$upstream-mingw
stamp=$prefix/vellamor-qt-version

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
  echo "$prefix"
  exit 0
fi

echo "Qt $version für Windows wird gebaut (einmal, nach $prefix) ..." >&2
rm -rf "$prefix"
mkdir -p "$cache_root"
work=$(mktemp -d "$cache_root/qt-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get source -qq "qt6-base=$version" >/dev/null 2>"$work/source.log") || {
  cat "$work/source.log" >&2
  echo "apt-get source qt6-base=$version fehlgeschlagen (deb-src-Zeilen:" \
    "scripts/install-windows-deps.sh)" >&2
  exit 1
}
# The host Qt's CMake packages (Qt6HostInfo, the tools), in the multiarch library folder.
host_cmake_dir=$(dirname "$(dirname "$(dpkg -L qt6-base-dev | grep -m1 '/Qt6HostInfoConfig.cmake$')")")
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' -print -quit)

# Only what the program and its tests use. Debian's sources lack the tablet headers (wintab),
# so tablet events are off; the Windows platform plugin of 6.4 needs OpenGL, which stays on.
# The third-party libraries are Qt's bundled ones, so that nothing but Qt's DLLs is shipped.
nice -n 10 cmake -S "$source_dir" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_tabletevent=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
  -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_vulkan=OFF -DFEATURE_zstd=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
  -DFEATURE_system_doubleconversion=OFF \
  >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }
nice -n 10 cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 ||
  { grep -B2 -A8 -m3 'error' "$work/build.log" >&2 || tail -n 40 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >/dev/null

# Qt's German texts, as the Linux build takes them from qt6-translations-l10n.
mkdir -p "$prefix/translations"
cp /usr/share/qt6/translations/qtbase_de.qm "$prefix/translations/"
echo "$version" >"$stamp"
echo "$prefix"
