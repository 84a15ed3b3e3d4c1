#!/usr/bin/env bash
# Runs the tests of the Windows build folder $1 ($2 jobs) under wine: the engine's, the data
# set's, the run's and the command line's test binaries through ctest (wine-run.sh is the
# build's emulator), and the checks of packaging/windows.cmake (the engine's exports, the window
# under wine on a virtual X server, the locks against native Linux programs). Prints what
# scripts/run-tests.sh prints: the failures and ctest's summary.
set -uo pipefail
build=$(cd "${1:-build-windows}" && pwd)
jobs=${2:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-environment.sh"
wine_environment "$build" tests
# The prefix made once, before the tests start wine side by side; one wine server for all of
# them, kept until the last has ended (each would otherwise start and stop its own). The server
# starts first: `wineserver -p` makes no running server persistent (it ends, refused), and one
# started again by a test's wine holds that test's output open, so that ctest waits for it until
# the test's time limit.
wineserver -p
"$build/wine-run.sh" wineboot -i >/dev/null 2>&1
# The prefix's desktop, up before the tests and kept until the last has ended. wine starts the
# desktop's process (explorer.exe /desktop) when a program first needs a window (every Qt test
# does) and ends it a second after the desktop's last program has; that process holds the output
# of the program that started it, so ctest waited for such a test, passed in milliseconds, until
# its time limit whenever other GUI tests kept the desktop in use so long (2 or 3 tests of a run,
# several at once where they raced to start the desktop). Here cmd.exe uses the desktop until
# `wineserver -k` ends it, waiting for a line nobody writes (it says "up" first), and
# rundll32.exe without arguments makes its hidden window and ends: the desktop's process starts
# now, from this script, and holds no test's output.
coproc desktop_user { exec "$build/wine-run.sh" cmd.exe /c "echo up& set /p line=" 2>/dev/null; }
read -r -u "${desktop_user[0]:-}" _
"$build/wine-run.sh" rundll32.exe </dev/null >/dev/null 2>&1
status=0
# A test whose process wine fails to start (it ends at once, without a word; seen once in some
# 1,800 test processes on 2 busy cores) runs once more.
"$here/run-tests.sh" "$build" "$jobs" --repeat until-pass:2 || status=$?
wineserver -k
exit "$status"
