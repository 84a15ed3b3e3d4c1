#!/usr/bin/env bash
# Installs the build folder $1 into a staging folder and checks what was installed, from there:
# the program's --version and --help, its window under a virtual X server (shown, then closed
# as a window manager closes it), the .desktop file (desktop-file-validate), and that the
# installed engine exports the functions of ace.h ($2) and nothing else.
set -euo pipefail
build=$(cd "$1" && pwd)
api_header=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
here=$(cd "$(dirname "$0")" && pwd)

cmake --install "$build" --prefix "$stage" >/dev/null
program="$stage/bin/vellamor"

for option in --version --help; do
  if ! "$program" "$option" >"$stage/out.txt" 2>&1; then
    echo "vellamor $option endet nicht mit 0:" >&2
    cat "$stage/out.txt" >&2
    exit 1
  fi
done

desktop-file-validate "$stage/share/applications/vellamor.desktop"

engine=$(find "$stage" -name 'libace32.so.1' -print -quit)
[ -n "$engine" ] || { echo "libace32.so.1 ist nicht installiert" >&2; exit 1; }
exported=$(nm -D --defined-only "$engine" | awk '{print $3}' | sort)
declared=$("$here/ace-api-functions.sh" "$api_header")
if [ "$exported" != "$declared" ]; then
  echo "Die installierte Engine exportiert anderes als ace.h:" >&2
  diff <(echo "$declared") <(echo "$exported") >&2 || true
  exit 1
fi

for size in 16 32 48 256; do
  [ -f "$stage/share/icons/hicolor/${size}x${size}/apps/vellamor.png" ] ||
    { echo "Das Symbol ${size}x${size} fehlt" >&2; exit 1; }
done

# The window: started from the staging folder under Xvfb, closed once it shows.
HOME="$stage" xvfb-run -a /usr/bin/python3 "$here/close-window.py" "$program"
