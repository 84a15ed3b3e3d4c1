#!/usr/bin/env bash
# Builds the engine's fuzz target with clang (engine/fuzz) and runs it for SECONDS seconds,
# seeded with a temporary copy of ../shared/fixtures (the fixtures stay untouched; CI gets them
# read-only). Exits non-zero when the fuzzer finds a crash, a hang or a sanitizer report; the
# input that caused it is kept in BUILD_DIR/artifacts for reproduction:
#   BUILD_DIR/fuzz_open_table BUILD_DIR/artifacts/<file>
# Usage: scripts/fuzz.sh SECONDS [BUILD_DIR]   (BUILD_DIR defaults to build/fuzz)
set -euo pipefail

seconds=${1:?"usage: $0 SECONDS [BUILD_DIR]"}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build/fuzz}
fixtures=${FUZZ_FIXTURES:-$root/../shared/fixtures}

[ -d "$fixtures" ] || { echo "fuzz: no seed corpus at $fixtures" >&2; exit 2; }
command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (scripts/install-deps.sh)" >&2; exit 2; }

cmake -S "$root/engine/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$fixtures" "$work/corpus"
chmod -R u+w "$work/corpus"
mkdir -p "$build/artifacts"

# -timeout: one input taking longer is a hang; -rss_limit_mb: runaway memory is a finding too.
status=0
"$build/fuzz_open_table" "$work/corpus" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=200000 \
  -print_final_stats=1 -artifact_prefix="$build/artifacts/" >"$work/log" 2>&1 || status=$?

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
if [ "$status" -ne 0 ]; then
  tail -n 60 "$work/log" >&2
  echo "fuzz: FAILED after ${executions:-?} executions (exit $status); input in $build/artifacts" >&2
  exit 1
fi
echo "fuzz: ${executions} executions in ${seconds} s, no crash, hang or sanitizer report"
