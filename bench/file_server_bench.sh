#!/usr/bin/env bash
# file_server_bench - the program on a file server (bench/README.md): mounts a folder of its own
# twice through delaying_fs, once waiting N microseconds for every request (default 500) and
# once without waiting, runs file_server_measure on the two mounts, and unmounts both on every
# way out (its end, a failure, Ctrl+C, SIGTERM, SIGHUP), leaving nothing behind.
#
#   file_server_bench [--delay-us N] [records [large records]]   (defaults 20,000 and 200,000)
#
# Without delaying_fs beside it (built where libfuse3 is) or without a /dev/fuse to mount with
# (as root) it says so and ends with 0, having measured nothing.
set -euo pipefail
bin=$(cd "$(dirname "$0")" && pwd)
say() { echo "file_server_bench: $*"; }

delay=500
if [ "${1:-}" = --delay-us ]; then
  delay=${2:?--delay-us needs a number}
  shift 2
fi
records=${1:-20000}
large=${2:-200000}

if [ ! -x "$bin/delaying_fs" ]; then
  say "built without libfuse3 (Debian's libfuse3-dev), so without its file system: nothing measured"
  exit 0
fi
if [ ! -c /dev/fuse ] || [ ! -r /dev/fuse ] || [ ! -w /dev/fuse ]; then
  say "no /dev/fuse to mount with here (FUSE needs it, and to mount, root): nothing measured"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/file_server_bench.XXXXXX")
file_systems=()
mounts=()
measure=
finish() {
  set +e
  [ -n "$measure" ] && kill "$measure" 2>/dev/null
  # Each file system unmounts itself on SIGTERM; one that died leaves its mount to fusermount3.
  for pid in "${file_systems[@]}"; do kill "$pid" 2>/dev/null; done
  wait
  for mount in "${mounts[@]}"; do fusermount3 -u -z "$mount" 2>/dev/null; done
  # Never into a mount that is still there.
  rm -rf --one-file-system "$work"
}
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The folder at $work/$1, waiting $2 microseconds a request, its counts in $work/$1.counts.
mount_folder() {
  mkdir "$work/$1"
  mounts+=("$work/$1")
  "$bin/delaying_fs" --delay-us "$2" --counts "$work/$1.counts" "$work/folder" "$work/$1" \
    2>"$work/$1.log" &
  file_systems+=($!)
  for _ in $(seq 100); do
    mountpoint -q "$work/$1" && return 0
    kill -0 "$!" 2>/dev/null || break
    sleep 0.05
  done
  say "cannot mount through FUSE here ($(cat "$work/$1.log")): nothing measured"
  exit 0
}

mkdir "$work/folder"
# The window's private runtime folder, which Qt asks for.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
mount_folder delayed "$delay"
mount_folder direct 0
"$bin/file_server_measure" "$work" "$delay" "$records" "$large" &
measure=$!
wait "$measure"
