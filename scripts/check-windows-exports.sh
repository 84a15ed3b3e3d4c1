#!/usr/bin/env bash
# Checks that the Windows engine $1 (ace32.dll) exports the functions of ace.h ($2) and nothing
# else, as read from the DLL's export table.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exported=$(x86_64-w64-mingw32-objdump -p "$1" |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | tail -n +2 | grep -o '\] [A-Za-z0-9_]*$' |
  sed 's/^\] //' | sort)
declared=$("$here/ace-api-functions.sh" "$2")
if [ "$exported" != "$declared" ]; then
  echo "ace32.dll exportiert anderes als ace.h:" >&2
  diff <(echo "$declared") <(echo "$exported") >&2 || true
  exit 1
fi
echo "ace32.dll exportiert die $(echo "$declared" | wc -l) Funktionen von ace.h und nichts sonst"
