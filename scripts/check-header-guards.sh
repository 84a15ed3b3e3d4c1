#!/usr/bin/env bash
# Checks that every header below the folder $1 is guarded by the name of its own path:
# engine/ntx_tree.h by VELLAMOR_ENGINE_NTX_TREE_H, so that a guard copied or left over from
# another file cannot hide a header.
set -euo pipefail
cd "$1"
wrong=()
while IFS= read -r header; do
  guard=VELLAMOR_$(tr 'a-z/.-' 'A-Z___' <<<"${header%.h}")_H
  if ! grep -qx "#ifndef $guard" "$header" || ! grep -qx "#define $guard" "$header"; then
    wrong+=("$header: erwartet $guard, gefunden $(grep -m1 '^#ifndef' "$header" || echo 'keinen')")
  fi
done < <(find app bench dataset engine fuzz widgets -name '*.h' -not -path '*/fixtures/*' | sort)
if [ ${#wrong[@]} -gt 0 ]; then
  echo "Header, deren Schutz nicht nach ihrer Datei heißt:" >&2
  printf '%s\n' "${wrong[@]}" >&2
  exit 1
fi
echo "jeder Header nach seiner Datei geschützt"
