#!/usr/bin/env bash
# Builds the fuzz targets with clang (the fuzz/ project, with the engine's in engine/fuzz) and runs
# each of them in turn for an equal share of SECONDS seconds: fuzz_open_table (a table file through
# the engine's C API), fuzz_open_dataset (the same through the data-set layer),
# fuzz_index_headers (the files beside a table, listed by the data set as its indexes),
# fuzz_open_index (an NTX index beside a table, checked, kept through a run, rebuilt) and
# fuzz_run_log (the reader of the run's log), each with WORKERS processes at once (libFuzzer
# -jobs/-workers; FUZZ_WORKERS, default: every core). Every file lives in memory, so no execution
# touches the disk. The table targets are seeded with a temporary copy of FUZZ_FIXTURES (default:
# the repository's engine/tests/fixtures; they stay untouched), the index targets with inputs
# made from the NTX files among them, the log's reader with fuzz/run_log_seeds (seed_corpus
# below). Prints each target's executions (summed over its workers) and the total. Exits non-zero
# when a fuzzer finds a crash, a hang, a leak, runaway memory or a sanitizer report, or when a
# worker left such an input behind; the input is kept in BUILD_DIR/artifacts for reproduction:
#   BUILD_DIR/<target> BUILD_DIR/artifacts/<file>
# Usage: scripts/fuzz.sh SECONDS [BUILD_DIR]   (BUILD_DIR defaults to build/fuzz)
# A new target: its name in `targets` and its seeds in seed_corpus.
#
# libFuzzer starts its workers through the shell with its own arguments joined by blanks,
# unquoted, so a path holding a blank would fall apart there: the fuzzers see only relative
# paths within the work folder (the build folder through the link "bin").
set -euo pipefail

seconds=${1:?"usage: $0 SECONDS [BUILD_DIR]"}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build/fuzz}
fixtures=${FUZZ_FIXTURES:-$root/engine/tests/fixtures}
workers=${FUZZ_WORKERS:-$(nproc)}
targets=(fuzz_open_table fuzz_open_dataset fuzz_index_headers fuzz_open_index fuzz_run_log)

[ -d "$fixtures" ] || { echo "fuzz: no seed corpus at $fixtures" >&2; exit 2; }
command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (scripts/install-deps.sh)" >&2; exit 2; }

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" >/dev/null
build=$(cd "$build" && pwd)  # the workers run in a directory of their own

# An input of fuzz_index_headers: files "<name>\n<bytes>" joined by this line (its source's
# kSeparator).
index_separator=$'\n--\n'

# Fills the new folder $2 with the seed corpus of target $1.
seed_corpus() {
  case "$1" in
    fuzz_run_log)
      cp -r "$root/fuzz/run_log_seeds/." "$2"
      chmod -R u+w "$2"
      ;;
    fuzz_open_table | fuzz_open_dataset)
      cp -r "$fixtures/." "$2"
      chmod -R u+w "$2"
      ;;
    fuzz_index_headers)
      # Each NTX file of the fixtures alone (its header: the first 1024 bytes), then all of them
      # beside a file that is no index, a header too short for its key, one of another kind and
      # one whose key fills all its 256 bytes.
      local seeds=() index
      while IFS= read -r -d '' index; do
        seeds+=("$2/ntx-$((${#seeds[@]} + 1))")
        { printf '%s\n' "${index##*/}"; head -c 1024 "$index"; } >"${seeds[-1]}"
      done < <(find "$fixtures" -type f -iname '*.ntx' -print0 | sort -z)
      {
        for index in "${seeds[@]}"; do cat "$index"; printf '%s' "$index_separator"; done
        printf 'vellamor.dbt\n\x06\x00UPPER(DATEI)%s' "$index_separator"
        printf 'kurz.Ntx\n\x07\x00DATEI%s' "$index_separator"
        printf 'fremd.ntx\n\x08\x00'; head -c 20 /dev/zero; printf 'DATEI\x00%s' "$index_separator"
        printf 'lang.ntx\n\x06\x00'; head -c 20 /dev/zero; printf 'DATEI+%.0s' {1..50}
      } >"$2/all"
      ;;
    fuzz_open_index)
      # An odd first byte makes the rest the whole index: each NTX file of the fixtures. An even
      # one makes the rest patches (offset low, high, value) to a sound index: none, and one
      # that breaks the root page's count.
      local n=0 index
      while IFS= read -r -d '' index; do
        n=$((n + 1))
        { printf '\x01'; cat "$index"; } >"$2/ntx-$n"
      done < <(find "$fixtures" -type f -iname '*.ntx' -print0 | sort -z)
      printf '\x00' >"$2/sound"
      printf '\x00\x00\x04\xff' >"$2/root-count"
      ;;
  esac
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts" "$work/artifacts"
ln -s "$build" "$work/bin"
share=$(( seconds / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1

total=0
for target in "${targets[@]}"; do
  mkdir "$work/$target" "$work/$target-logs"
  seed_corpus "$target" "$work/$target"
  # -timeout: one input taking longer is a hang; -rss_limit_mb: runaway memory is a finding too.
  # Each worker writes its log as fuzz-<n>.log into the current directory.
  status=0
  (cd "$work/$target-logs" &&
    "../bin/$target" "../$target" -jobs="$workers" -workers="$workers" \
      -max_total_time="$share" -timeout=10 -rss_limit_mb=2048 -max_len=200000 \
      -print_final_stats=1 -artifact_prefix="../artifacts/$target-" >/dev/null 2>&1) ||
    status=$?
  executions=$( (cat "$work/$target-logs"/fuzz-*.log 2>/dev/null || true) |
    sed -n 's/^stat::number_of_executed_units: *//p' | awk '{ n += $1 } END { print n + 0 }')
  findings=
  for input in "$work/artifacts/$target"-*; do
    [ -e "$input" ] || continue
    mv "$input" "$build/artifacts/"
    findings+="$build/artifacts/$(basename "$input") "
  done
  # A fuzzer that ran no input at all tested nothing.
  if [ "$status" -ne 0 ] || [ -n "$findings" ] || [ "$executions" -eq 0 ] ||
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
