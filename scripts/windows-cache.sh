# Sourced by build-windows-qt.sh and build-windows-googletest.sh: a library built for Windows
# with mingw-w64 from the sources of a Debian source package, installed into the cache outside
# the repository (${XDG_CACHE_HOME:-~/.cache}/vellamor/NAME-UPSTREAM-mingw) and kept there while
# the Debian version stays what its stamp file says.

windows_cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/vellamor
windows_cache_toolchain=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/cmake/mingw-w64-x86_64.cmake

# windows_cache_start NAME VERSION: sets `prefix`; prints it and ends the script when the cache
# holds that version, else empties it and sets `work`, a folder removed when the script ends.
windows_cache_start() {
  local name=$1 version=$2
  prefix=$windows_cache_root/$name-$(upstream_of "$version")-mingw
  if [ -f "$prefix/vellamor-version" ] && [ "$(cat "$prefix/vellamor-version")" = "$version" ]; then
    echo "$prefix"
    exit 0
  fi
  rm -rf "$prefix"
  mkdir -p "$windows_cache_root"
  work=$(mktemp -d "$windows_cache_root/$name-build.XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

# The upstream part of a Debian version: 6.4.2+dfsg-10 -> 6.4.2, 1.12.1-0.2 -> 1.12.1.
upstream_of() { local v=${1%%+*}; echo "${v%%-*}"; }

# windows_cache_source PACKAGE VERSION: unpacks the source package into `work`, sets `source_dir`.
windows_cache_source() {
  local package=$1 version=$2
  echo "$package $version wird für Windows gebaut (einmal, nach $prefix) ..." >&2
  (cd "$work" && apt-get source -qq "$package=$version" >/dev/null 2>"$work/source.log") || {
    cat "$work/source.log" >&2
    echo "apt-get source $package=$version fehlgeschlagen (deb-src-Zeilen:" \
      "scripts/install-windows-deps.sh)" >&2
    exit 1
  }
  source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$package-*" -print -quit)
}

# windows_cache_build JOBS CMAKE_OPTION...: configures `source_dir` for Windows, builds it with
# JOBS jobs under nice and installs it into `prefix`; on a failure the log's end.
windows_cache_build() {
  local jobs=$1
  shift
  nice -n 10 cmake -S "$source_dir" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$windows_cache_toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release "$@" \
    >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }
  nice -n 10 cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 ||
    { grep -B2 -A8 -m3 ' error' "$work/build.log" >&2 || tail -n 40 "$work/build.log" >&2; exit 1; }
  cmake --install "$work/build" >/dev/null
}

# windows_cache_done VERSION: stamps the cache with the version it holds and prints its path.
windows_cache_done() {
  echo "$1" >"$prefix/vellamor-version"
  echo "$prefix"
}
