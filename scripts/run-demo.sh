#!/usr/bin/env bash
# Starts the tool from the build folder given as $1.
set -euo pipefail
build=${1:-build}
program="$build/bin/vellamor"
if [ ! -x "$program" ]; then
  echo "Das Programm ist noch nicht gebaut ($program fehlt)." >&2
  exit 1
fi
exec "$program"
