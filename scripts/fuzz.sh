#!/usr/bin/env bash
# Builds the fuzz targets with clang (engine/fuzz) and runs them for SECONDS seconds in all, half
# each: fuzz_open_table (the engine's C API) and fuzz_open_dataset (the data-set layer over it).
# Both are seeded with a temporary copy of ../shared/fixtures (the fixtures stay untouched; CI
# gets them read-only). Exits non-zero when a fuzzer finds a crash, a hang or a sanitizer report;
# the input that caused it is kept in BUILD_DIR/artifacts for reproduction:
#   BUILD_DIR/<target> BUILD_DIR/artifacts/<file>
# Usage: scripts/fuzz.sh SECONDS [BUILD_DIR]   (BUILD_DIR defaults to build/fuzz)
set -euo pipefail

seconds=${1:?"usage: $0 SECONDS [BUILD_DIR]"}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build/fuzz}
fixtures=${FUZZ_FIXTURES:-$root/../shared/fixtures}
targets=(fuzz_open_table fuzz_open_dataset)

[ -d "$fixtures" ] || { echo "fuzz: no seed corpus at $fixtures" >&2; exit 2; }
command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (scripts/install-deps.sh)" >&2; exit 2; }

cmake -S "$root/engine/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"
share=$(( seconds / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1

total=0
for target in "${targets[@]}"; do
  cp -r "$fixtures" "$work/$target"
  chmod -R u+w "$work/$target"
  # -timeout: one input taking longer is a hang; -rss_limit_mb: runaway memory is a finding too.
  status=0
  "$build/$target" "$work/$target" \
    -max_total_time="$share" -timeout=10 -rss_limit_mb=2048 -max_len=200000 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" >"$work/$target.log" 2>&1 ||
    status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$work/$target.log" >&2
    echo "fuzz: $target FAILED after ${executions:-?} executions (exit $status); input in $build/artifacts" >&2
    exit 1
  fi
  echo "fuzz: $target: ${executions} executions in ${share} s"
  total=$(( total + executions ))
done
echo "fuzz: ${total} executions in ${seconds} s, no crash, hang or sanitizer report"
