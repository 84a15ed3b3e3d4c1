#!/usr/bin/env bash
# The Windows build's window under wine on a virtual X server, from a copy of the folder that
# `make windows` installs (so that nothing outside it is needed; no search path for DLLs):
#   1. vellamor.exe starts, shows its window and ends when the window is closed;
#   2. the window driven through a run (the build's window_run, in the copied folder as
#      vellamor.exe, so that its boxes carry the program's title) on the demo table: "Prüfung"
#      opens the table, "Starten" ends with "fertig", and the independent reader finds the four
#      records of the demo table that hold C:\Daten\Büro rewritten.
# Screenshots of step 2 (the table open; the run's last box) go to SHOT_DIR, else a temporary
# folder. Usage: windows-window-test.sh BUILD_WINDOWS [SHOT_DIR]
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# A prefix of its own: the wine server of the other tests' prefix has its desktop without this
# X display. The build's temporary folder holds the work folder too.
. "$here/wine-environment.sh"
wine_environment "$build" window
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shots=${2:-$work}
mkdir -p "$shots"
shots=$(cd "$shots" && pwd)
unset WINEPATH QT_PLUGIN_PATH
# A Linux path as wine's drive Z: names it, in the system's spelling.
windows_path() { local path="Z:$1"; echo "${path//\//\\}"; }
# Runs a command on a virtual X server of its own. xvfb-run hands its authority file to Xvfb
# unquoted, so that file must not lie below the build folder, whose path may hold a blank: it
# goes to the system's temporary folder, which xvfb-run empties again; the command itself gets
# the build's temporary folder back, where its wine server is.
on_virtual_display() {
  env -u TMPDIR xvfb-run -a -s "-screen 0 1024x768x24" env TMPDIR="$TMPDIR" "$@"
}

cmake --install "$build" --prefix "$work/vellamor" >/dev/null
# The prefix made before the clock of the first window runs; its wine server gone again, whose
# desktop would lack the X display that the windows below need.
wineboot -i >/dev/null 2>&1
wineserver -w
on_virtual_display /usr/bin/python3 "$here/close-window.py" \
  wine "$work/vellamor/vellamor.exe"
echo "ok      vellamor.exe zeigt sein Fenster und endet, als es geschlossen wird"

mkdir "$work/demo"
"$build/wine-run.sh" "$build/bin/make_demo_table.exe" "$(windows_path "$work/demo")" >/dev/null
cp "$build/bin/window_run.exe" "$work/vellamor/vellamor.exe"
# QTest drives the window: Qt's test library beside it, from the Qt the build used.
qt_dir=$(sed -n 's/^Qt6_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
cp "$qt_dir/../../../bin/Qt6Test.dll" "$work/vellamor/"
# wine's own desktop window draws the window frames (no window manager on the X server).
answer=$(on_virtual_display wine explorer /desktop=vellamor,800x600 \
  "$(windows_path "$work/vellamor/vellamor.exe")" "$(windows_path "$work/demo")" \
  'C:\Daten\Büro' 'D:\Ablage\Büro' "$(windows_path "$shots/windows-window-checked.png")" \
  "$(windows_path "$shots/windows-window-finished.png")" 2>/dev/null)
echo "$answer" | grep -q '^fertig' || { echo "Der Lauf im Fenster endete nicht mit fertig: $answer" >&2; exit 1; }
/usr/bin/python3 - "$work/demo/vellamor.dbf" <<'PY'
import sys
import dbfread
paths = [r["DATEI"] for r in dbfread.DBF(sys.argv[1], encoding="cp850")]
changed = [n for n, p in enumerate(paths, 1) if p.startswith("D:\\Ablage\\Büro\\")]
if changed != [1, 2, 6, 12] or any(p.startswith("C:\\Daten\\Büro\\") for p in paths):
    sys.exit("Die Tabelle hält nach dem Lauf im Fenster nicht, was sie soll: %r" % paths)
PY
echo "ok      das Fenster öffnet die Tabelle, der Lauf endet mit fertig, die Sätze 1, 2, 6, 12 sind umgeschrieben"
echo "2 passed, 0 failed"
