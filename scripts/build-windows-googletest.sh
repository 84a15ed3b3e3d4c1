#!/usr/bin/env bash
# Builds GoogleTest and GoogleMock for Windows with mingw-w64 from the sources of Debian's
# googletest package (the version of the host's libgtest-dev), static libraries as the host's
# are, into the cache beside Qt's (windows-cache.sh). Prints the cache's path (the last line of
# the output). Usage: scripts/build-windows-googletest.sh [JOBS]   (default 8; under nice)
set -euo pipefail
source "$(dirname "$0")/windows-cache.sh"
jobs=${1:-8}
version=$(dpkg-query -W -f='${Version}' libgtest-dev)  # e.g. 1.12.1-0.2
windows_cache_start googletest "$version"
windows_cache_source googletest "$version"
windows_cache_build "$jobs" -DBUILD_GMOCK=ON -DBUILD_SHARED_LIBS=OFF
windows_cache_done "$version"
