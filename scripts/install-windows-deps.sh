#!/usr/bin/env bash
# Installs the Debian packages that the Windows build and its tests need on top of those of
# install-deps.sh (fonts-wine among them, whose Tahoma the Windows folder carries): the mingw-w64
# cross compiler, wine, the source packages' tools, zip. Enables the source lines of the
# system's own package sources once (apt-get source fetches Qt's and GoogleTest's sources from
# them). Does nothing when all of it is present.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/install-deps.sh"

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 dpkg-dev zip xvfb xauth
)

# Source lines beside each binary line of the system's sources, in a file of our own.
source_list=/etc/apt/sources.list.d/vellamor-deb-src.sources
needs_sources=0
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  needs_sources=1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && [ "$needs_sources" -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Nicht root: bitte als root installieren: apt-get install ${missing[*]}" \
    "(und deb-src-Zeilen für apt-get source eintragen)" >&2
  exit 1
fi
if [ "$needs_sources" -eq 1 ]; then
  # The deb822 entries of the system's sources, with Types: deb-src; one-line entries likewise.
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk 'BEGIN { RS = ""; ORS = "\n\n" } /(^|\n)Types:[^\n]*deb/ {
             sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
    done
  } >"$source_list.new"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >/etc/apt/sources.list.d/vellamor-deb-src.list
  fi
  mv "$source_list.new" "$source_list"
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
[ ${#missing[@]} -eq 0 ] || apt-get install -y -qq --no-install-recommends "${missing[@]}"
