#!/usr/bin/env bash
# Builds the fuzz targets with clang (the fuzz/ project, with the engine's in engine/fuzz) and runs
# them for SECONDS seconds in all, an equal share each: fuzz_open_table (the engine's C API),
# fuzz_open_dataset (the data-set layer over it) and fuzz_run_log (the reader of the run's log),
# each with WORKERS processes at once (libFuzzer -jobs/-workers; FUZZ_WORKERS, default: every
# core). Every file lives in memory, so no execution touches the disk. The seed corpus is a
# temporary copy of FUZZ_FIXTURES (default: the repository's engine/tests/fixtures), for
# fuzz_run_log of fuzz/run_log_seeds; the originals stay untouched. Prints each target's executions
# (summed over its workers) and the total. Exits non-zero when a fuzzer finds a crash, a hang, a
# leak, runaway memory or a sanitizer report, or when a worker left such an input behind; the
# input is kept in BUILD_DIR/artifacts for reproduction:
#   BUILD_DIR/<target> BUILD_DIR/artifacts/<file>
# Usage: scripts/fuzz.sh SECONDS [BUILD_DIR]   (BUILD_DIR defaults to build/fuzz)
set -euo pipefail

seconds=${1:?"usage: $0 SECONDS [BUILD_DIR]"}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build/fuzz}
fixtures=${FUZZ_FIXTURES:-$root/engine/tests/fixtures}
workers=${FUZZ_WORKERS:-$(nproc)}
targets=(fuzz_open_table fuzz_open_dataset fuzz_run_log)
# A target's seeds: tables, or for the log's reader logs.
seeds_of() { if [ "$1" = fuzz_run_log ]; then echo "$root/fuzz/run_log_seeds"; else echo "$fixtures"; fi; }

[ -d "$fixtures" ] || { echo "fuzz: no seed corpus at $fixtures" >&2; exit 2; }
command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (scripts/install-deps.sh)" >&2; exit 2; }

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" >/dev/null
build=$(cd "$build" && pwd)  # the workers run in a directory of their own

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"
touch "$work/started"  # artifacts newer than this are this run's findings
share=$(( seconds / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1

total=0
for target in "${targets[@]}"; do
  cp -r "$(seeds_of "$target")" "$work/$target"
  chmod -R u+w "$work/$target"
  mkdir "$work/$target-logs"
  # -timeout: one input taking longer is a hang; -rss_limit_mb: runaway memory is a finding too.
  # Each worker writes its log as fuzz-<n>.log into the current directory.
  status=0
  (cd "$work/$target-logs" &&
    "$build/$target" "$work/$target" -jobs="$workers" -workers="$workers" \
      -max_total_time="$share" -timeout=10 -rss_limit_mb=2048 -max_len=200000 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" >/dev/null 2>&1) ||
    status=$?
  executions=$( (cat "$work/$target-logs"/fuzz-*.log 2>/dev/null || true) |
    sed -n 's/^stat::number_of_executed_units: *//p' | awk '{ n += $1 } END { print n + 0 }')
  findings=$(find "$build/artifacts" -maxdepth 1 -type f -name "$target-*" -newer "$work/started")
  if [ "$status" -ne 0 ] || [ -n "$findings" ] ||
      grep -lq -E "^(==[0-9]+==ERROR|SUMMARY: |.*deadly signal|.*-timeout)" \
      "$work/$target-logs"/fuzz-*.log 2>/dev/null; then
    for log in "$work/$target-logs"/fuzz-*.log; do
      if grep -q -E "ERROR|SUMMARY|deadly|timeout" "$log"; then tail -n 60 "$log" >&2; fi
    done
    echo "fuzz: $target FAILED after ${executions} executions (exit $status); inputs:" \
      "${findings:-none written}" >&2
    exit 1
  fi
  echo "fuzz: $target: ${executions} executions in ${share} s on ${workers} workers"
  total=$(( total + executions ))
done
echo "fuzz: ${total} executions in ${seconds} s on ${workers} workers, no finding (no crash, hang," \
  "leak, runaway memory or sanitizer report; no new input in $build/artifacts)"
