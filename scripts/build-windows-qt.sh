#!/usr/bin/env bash
# Builds Qt for Windows (qtbase: Core, Gui, Widgets, Test and the Windows platform plugin) with
# mingw-w64 from the sources of Debian's qt6-base package, the same version as the host's Qt
# tools, which the cross build runs (moc, rcc, uic: QT_HOST_PATH=/usr), into the cache with Qt's
# German translations (windows-cache.sh). Prints the cache's path (the last line of the output).
# Usage: scripts/build-windows-qt.sh [JOBS]   (default 8; the build runs under nice)
set -euo pipefail
source "$(dirname "$0")/windows-cache.sh"
jobs=${1:-8}
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)  # e.g. 6.4.2+dfsg-10
windows_cache_start qt "$version"
windows_cache_source qt6-base "$version"
# The host Qt's CMake packages (Qt6HostInfo, the tools), in the multiarch library folder.
host_cmake_dir=$(dirname "$(dirname "$(dpkg -L qt6-base-dev | grep -m1 '/Qt6HostInfoConfig.cmake$')")")

# Only what the program and its tests use. Debian's sources lack the tablet headers (wintab),
# so tablet events are off; the Windows platform plugin of 6.4 needs OpenGL, which stays on.
# The third-party libraries are Qt's bundled ones, so that nothing but Qt's DLLs is shipped.
windows_cache_build "$jobs" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
  -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_tabletevent=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
  -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_vulkan=OFF -DFEATURE_zstd=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
  -DFEATURE_system_doubleconversion=OFF

# Qt's German texts, as the Linux build takes them from qt6-translations-l10n.
mkdir -p "$prefix/translations"
cp /usr/share/qt6/translations/qtbase_de.qm "$prefix/translations/"
windows_cache_done "$version"
