#!/usr/bin/env bash
# Runs every test of the build folder $1 (with $2 jobs; further arguments go to ctest) and prints
# what matters: the failures with their output, the tests that did not run and ctest's closing
# summary, whose line "100% tests passed, 0 tests failed out of N" CI reads. The line of each
# passing test is left out; all of them stay in $1/Testing/Temporary/LastTest.log.
set -uo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
cd "$build" || exit 1
# Qt's GUI tests want a private runtime folder; without one each of them says so.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
ctest --output-on-failure -j "$jobs" "${@:3}" 2>&1 |
  grep -v -E '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$'
exit "${PIPESTATUS[0]}"
