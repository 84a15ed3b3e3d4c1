#!/usr/bin/env bash
# The Windows build's window under wine on a virtual X server, from a copy of the folder that
# `make windows` installs (so that nothing outside it is needed; no search path for DLLs),
# started from drive C: (the current drive decides nothing):
#   1. vellamor.exe starts, shows its window and ends when the window is closed;
#   2. the window driven by the build's window_run (in the copied folder as vellamor.exe, so
#      that its boxes carry the program's title) on the demo table in a folder named
#      "Ärger Łódź 日本語", beside a file that looks like a Clipper index and is none: it draws
#      Tahoma; "Durchsuchen" lists the drives and the tree starts at C:\; "Prüfung" opens the
#      table, "Starten" ends with "fertig" ("4 von 12 Datensätzen geändert."), whose box names
#      the folder whole and offers "Rückgängig machen"; the undo from the box puts the four
#      records back ("4 von 4 Änderungen zurückgenommen.") and the independent reader finds the
#      table as it read it before.
# Screenshots of step 2 (the table open, the dialog, the run's box, the undo's box) go to
# SHOT_DIR, else a temporary folder. Usage: windows-window-test.sh BUILD_WINDOWS [SHOT_DIR]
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

folder="Ärger Łódź 日本語"
# The demo table written where its maker's ANSI arguments reach, then moved into the folder.
"$build/wine-run.sh" "$build/bin/make_demo_table.exe" "$(windows_path "$work/demo")" >/dev/null
mv "$work/demo" "$work/$folder"
/usr/bin/python3 - "$work/$folder/NAME.NTX" <<'PY'
import sys
# A Clipper index header (signature 6, key NAME) without a page: an index it is not.
header = bytearray(1024)
header[0] = 6
header[22:26] = b"NAME"
open(sys.argv[1], "wb").write(header)
PY
cp "$build/bin/window_run.exe" "$work/vellamor/vellamor.exe"
# QTest drives the window: Qt's test library beside it, from the Qt the build used.
qt_dir=$(sed -n 's/^Qt6_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
cp "$qt_dir/../../../bin/Qt6Test.dll" "$work/vellamor/"
table() { /usr/bin/python3 -c '
import sys, dbfread
print("\n".join(r["DATEI"] for r in dbfread.DBF(sys.argv[1], encoding="cp850")))' "$work/$folder/vellamor.dbf"; }
before=$(table)
# wine's own desktop window draws the window frames (no window manager on the X server); the
# program starts with C:\ as its current directory.
answer=$(cd "$WINEPREFIX/drive_c" && on_virtual_display wine explorer /desktop=vellamor,800x600 \
  "$(windows_path "$work/vellamor/vellamor.exe")" "$(windows_path "$work/$folder")" 'C:\Daten\Büro' 'D:\Ablage\Büro' "$(windows_path "$shots")" \
  2>/dev/null) || { echo "Das Fenster lief nicht bis zum Ende: $answer" >&2; exit 1; }
expect() {
  echo "$answer" | grep -qF -- "$1" && return
  echo "Das Fenster zeigte nicht \"$1\":" >&2
  echo "$answer" >&2
  exit 1
}
expect "Schrift: Tahoma"
expect "Laufwerke: C:"
expect "Z:"
expect 'Baum: C:\'
expect "fertig"
expect "4 von 12 Datensätzen geändert."
expect "Die Datei $(windows_path "$work/$folder")\NAME.NTX ist kein gültiger Clipper-Index"
expect "Knöpfe: OK | Rückgängig machen"
expect "4 von 4 Änderungen zurückgenommen."
echo "ok      das Fenster zeigt Tahoma vom Laufwerk C: aus, der Verzeichnisdialog die Laufwerke und den Baum ab C:\\"
if [ "$(table)" != "$before" ]; then
  echo "Die Tabelle ist nach dem Zurücknehmen nicht wie vorher:" >&2
  table >&2
  exit 1
fi
echo "ok      der Lauf endet mit fertig und nennt den Ordner $folder ganz, das Zurücknehmen aus seinem Kasten stellt die Tabelle wieder her"
echo "3 passed, 0 failed"
