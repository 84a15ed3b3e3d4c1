#!/usr/bin/env bash
# Builds GoogleTest and GoogleMock for Windows with mingw-w64 from the sources of Debian's
# googletest package (the version of the host's libgtest-dev), into a cache outside the
# repository beside Qt's, kept between builds and built anew when that version changes. Prints
# the cache's path (the last line of the output).
# Usage: scripts/build-windows-googletest.sh [JOBS]   (default 8; the build runs under nice)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-8}
version=$(dpkg-query -W -f='${Version}' libgtest-dev)  # e.g. 1.12.1-0.2
upstream=${version%%-*}
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/vellamor
prefix=$cache_root/googletest-$upstream-mingw
stamp=$prefix/vellamor-googletest-version

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
  echo "$prefix"
  exit 0
fi

echo "GoogleTest $version für Windows wird gebaut (einmal, nach $prefix) ..." >&2
rm -rf "$prefix"
mkdir -p "$cache_root"
work=$(mktemp -d "$cache_root/googletest-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get source -qq "googletest=$version" >/dev/null 2>"$work/source.log") || {
  cat "$work/source.log" >&2
  echo "apt-get source googletest=$version fehlgeschlagen (deb-src-Zeilen:" \
    "scripts/install-windows-deps.sh)" >&2
  exit 1
}
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'googletest-*' -print -quit)

# Static libraries, as the host's libgtest-dev has them.
nice -n 10 cmake -S "$source_dir" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_GMOCK=ON -DBUILD_SHARED_LIBS=OFF \
  >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }
nice -n 10 cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >/dev/null
echo "$version" >"$stamp"
echo "$prefix"
