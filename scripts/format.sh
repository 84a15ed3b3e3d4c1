#!/usr/bin/env bash
# The repository's C and C++ files (those git tracks and those not yet added, never the build
# folders) in the house format, `.clang-format` as Debian 12's clang-format 14 reads it; another
# version formats some lines differently, so it is that one by name.
#   scripts/format.sh          formats them in place (make format)
#   scripts/format.sh --check  changes nothing; lists the files that differ and fails (make test)
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=clang-format-14
command -v "$formatter" >/dev/null ||
  { echo "format: $formatter is missing (scripts/install-deps.sh)" >&2; exit 2; }

git rev-parse --is-inside-work-tree >/dev/null ||
  { echo "format: the files are those of a git checkout; this is none" >&2; exit 2; }
files=()
while IFS= read -r -d '' file; do
  [ -f "$file" ] && files+=("$file")  # not a file deleted but not yet committed
done < <(git ls-files -z --cached --others --exclude-standard --deduplicate -- \
  '*.c' '*.cpp' '*.h')

if [ "${1:-}" != --check ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 "$formatter" -i
  exit 0
fi

# Each file formatted to a pipe and compared with itself; the differing ones listed, sorted.
mapfile -t differing < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 20 -P "$(nproc)" sh -c \
    'for file; do "$0" "$file" | cmp -s - "$file" || printf "%s\n" "$file"; done' "$formatter" |
  sort)
[ ${#differing[@]} -eq 0 ] && exit 0
echo "format: ${#differing[@]} file(s) differ from the house format (.clang-format):" >&2
printf '  %s\n' "${differing[@]}" >&2
echo "format: \`make format\` formats them (or: $formatter -i FILE...)" >&2
exit 1
