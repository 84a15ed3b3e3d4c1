#!/usr/bin/env bash
# Checks that no source below the folder $1 turns a file-system path into text through
# std::filesystem::path::string(): on Windows that is the ANSI code page, which garbles every
# character outside it. Names in messages come from the system's wide form through the one
# UTF-16 conversion (engine/utf16.h), or stay UTF-8 throughout.
set -euo pipefail
cd "$1"
found=$(grep -rnE '(\.|->)(generic_)?string\(\)' --include='*.cpp' --include='*.h' --include='*.c' \
  app bench dataset engine fuzz widgets || true)
if [ -n "$found" ]; then
  echo "Pfade als Text in der ANSI-Codepage (std::filesystem::path::string()):" >&2
  echo "$found" >&2
  exit 1
fi
echo "kein std::filesystem::path::string() in den Quellen"
