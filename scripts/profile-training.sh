#!/usr/bin/env bash
# Writes the profile that the build folder $1 is optimised with ($2 jobs): builds the program
# instrumented in $1-training, lets it forecast, rewrite (twice) and undo a demo table of
# 100,000 records through its command line, and leaves the profile in $1-training/profile. The
# training folder lies beside $1 at the same depth, so that the paths in the generated sources
# (moc) read the same in both. The program's output is dropped; a failure stops the script.
set -euo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
training=$(mkdir -p "$build-training" && cd "$build-training" && pwd)
profile="$training/profile"

cmake -S "$(dirname "$0")/.." -B "$training" -G Ninja -DBUILD_TESTING=OFF \
  -DVELLAMOR_PROFILE=GENERATE -DVELLAMOR_PROFILE_DIR="$profile" >/dev/null
cmake --build "$training" -j "$jobs" --target vellamor make_demo_table

table=$(mktemp -d)
trap 'rm -rf "$table"' EXIT
rm -rf "$profile"
"$training/bin/make_demo_table" "$table" 100000 >/dev/null
program=("$training/bin/vellamor" --verzeichnis "$table")
# A run that leaves most records as they are (only the receipts numbered 1, 1x, 1xx, ... match),
# then one that changes every record, and its undo.
"${program[@]}" --alt 'C:\Daten' --neu 'D:\Akten' --probelauf >/dev/null
"${program[@]}" --alt 'Beleg 1' --neu 'Beleg 01' --protokoll "$table/wenige.csv" >/dev/null
"${program[@]}" --alt 'C:\Daten' --neu 'D:\Akten' --protokoll "$table/alle.csv" >/dev/null
"$training/bin/vellamor" --rueckgaengig "$table/alle.csv" >/dev/null
echo "Profil geschrieben: $profile"
