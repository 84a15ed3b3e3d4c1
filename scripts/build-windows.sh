#!/usr/bin/env bash
# Builds the program for Windows in the build folder $1 ($2 jobs): Qt and GoogleTest for Windows
# from the cache (built there first when missing), then the project with mingw-w64, the folder
# $1/dist with everything the program needs to run from a copied folder, and its zip
# $1/vellamor-<version>-windows-x64.zip. Programs that the build runs run under wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-windows}
jobs=${2:-$(nproc)}
# Qt and GoogleTest are built once, beside other builds on the machine: at most 8 jobs.
cache_jobs=$(( jobs < 8 ? jobs : 8 ))

"$root/scripts/install-windows-deps.sh"
qt=$("$root/scripts/build-windows-qt.sh" "$cache_jobs" | tail -n 1)
googletest=$("$root/scripts/build-windows-googletest.sh" "$cache_jobs" | tail -n 1)

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_PREFIX_PATH="$qt;$googletest" \
  -DQT_HOST_PATH=/usr \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=ON -DVELLAMOR_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
build=$(cd "$build" && pwd)
rm -rf "$build/dist"
cmake --install "$build" --prefix "$build/dist" --strip >/dev/null
(cd "$build" && cpack -G ZIP >/dev/null && rm -rf _CPack_Packages)
echo "Windows: $build/dist/vellamor.exe, $(ls "$build"/vellamor-*-windows-x64.zip)"
