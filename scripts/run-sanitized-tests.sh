#!/usr/bin/env bash
# Runs the tests of the labels $3... (make test: engine, dataset, run) in the sanitizer build
# folder $1 (VELLAMOR_SANITIZE: clang, AddressSanitizer and UndefinedBehaviorSanitizer) with $2
# jobs, as scripts/run-tests.sh prints them: a sanitizer's finding ends its test as failed, with
# the report in the test's output. The window's and the other GUI tests stay out: Qt is not built
# with the sanitizers, and LeakSanitizer reports what Qt and fontconfig keep until the end.
set -euo pipefail
build=${1:?"usage: $0 BUILD_DIR JOBS LABEL..."}
jobs=${2:?"usage: $0 BUILD_DIR JOBS LABEL..."}
labels=("${@:3}")
[ ${#labels[@]} -gt 0 ] || { echo "$0: no label given" >&2; exit 2; }

# Tests of these labels that do not run here, each with its reason:
#   reliability_fuzz  the fuzzers, which scripts/fuzz.sh builds with the sanitizers anyway (in
#                     the plain build's folder, where make test runs them)
excluded='^reliability_fuzz$'

# Stack use after return and the order of static initialisation are checked too; a report
# carries its stack.
export ASAN_OPTIONS=detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1
exec "$(dirname "$0")/run-tests.sh" "$build" "$jobs" \
  -L "^($(IFS='|'; echo "${labels[*]}"))\$" -LE '^gui$' -E "$excluded"
