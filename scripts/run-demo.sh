#!/usr/bin/env bash
# Starts the tool from the build folder given as $1, in a demo directory of that folder that holds
# a freshly written sample table vellamor.dbf (German paths with umlauts, OEM code page 850), so
# that "Prüfung" and "Starten" can be tried at once. The table is written anew on every start.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
program="$build/bin/vellamor"
maker="$build/bin/make_demo_table"
for needed in "$program" "$maker"; do
  if [ ! -x "$needed" ]; then
    echo "Das Programm ist noch nicht gebaut ($needed fehlt)." >&2
    exit 1
  fi
done

demo="$build/demo"
"$maker" "$demo"
cat <<TEXT
Demo-Tabelle: $demo/vellamor.dbf
  1. Pfad zur vellamor.dbf:  $demo   (oder "Durchsuchen" und gleich "OK": das Programm startet dort)
  4. "Prüfung" zeigt die Datensätze im Logbuch.
  2. Alter Pfad: C:\\Daten\\Büro   3. Neuer Pfad: D:\\Ablage\\Büro   dann "Starten".
TEXT

# Without a display the tool's own words are the whole answer: ending with 0 keeps make from
# adding its "Error 1" to them.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Kein Bildschirm verfügbar (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt)." >&2
  echo "Unter einem virtuellen X-Server starten:  xvfb-run -a make run  (beenden mit Strg+C)" >&2
  exit 0
fi
cd "$demo"
exec "$program"
