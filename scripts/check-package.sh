#!/usr/bin/env bash
# Builds the Debian package of the build folder $1 into a temporary folder, as `make package`
# does, and checks it: lintian must report no error (its warnings are printed, not failed on),
# and the man page it ships must read right where man writes ASCII (the C locale: umlauts spelt
# out) and where it writes UTF-8.
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; exit 1; }
deb=$(find "$out" -maxdepth 1 -name 'vellamor_*.deb' -print -quit)
[ -n "$deb" ] || { echo "cpack hat kein Paket vellamor_*.deb geschrieben" >&2; exit 1; }

# lintian ends non-zero on an error; its report stays in the test's output either way. Its
# temporary files go into our folder (it leaves some behind).
status=0
TMPDIR="$out" lintian --no-user-dirs --tag-display-limit 0 "$deb" || status=$?
[ "$status" -eq 0 ] || { echo "lintian meldet Fehler in $(basename "$deb")" >&2; exit 1; }

dpkg-deb -x "$deb" "$out/root"
page="$out/root/usr/share/man/man1/vellamor.1.gz"
expect() {  # locale, then texts the page must show in it
  local locale=$1 text
  shift
  # Blanks and line ends alike, so that a text broken over two lines is found.
  LC_ALL=$locale man -l "$page" 2>&1 | tr -s '[:space:]' ' ' >"$out/page.txt"
  for text in "$@"; do
    grep -qF -- "$text" "$out/page.txt" ||
      { echo "man vellamor (LC_ALL=$locale) zeigt nicht \"$text\":" >&2; cat "$out/page.txt" >&2
        exit 1; }
  done
}
# An option is never broken over two lines (no hyphenation), umlauts are spelt out in ASCII.
expect C "[--probelauf]" "UEBERSICHT" "RUECKGABEWERT" "Satz fuer Satz" "Aenderung" \
  "Gross- und Kleinschreibung"
expect C.UTF-8 "[--probelauf]" "ÜBERSICHT" "RÜCKGABEWERT" "Satz für Satz" "Änderung" \
  "Groß- und Kleinschreibung"
echo "Paket $(basename "$deb"): lintian ohne Fehler, Handbuchseite in ASCII und UTF-8 richtig"
