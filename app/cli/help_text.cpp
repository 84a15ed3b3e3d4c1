// help_text.cpp - the texts of --help and --version; the version comes from the build.
#include "help_text.h"

std::string VersionText() { return std::string("vellamor ") + VELLAMOR_VERSION; }

std::string HelpText() {
  return VersionText() + R"( - verschiebt die Dateipfade im Feld datei der Tabelle vellamor.dbf

Aufruf:
  vellamor
      öffnet das Fenster (braucht eine grafische Anzeige: DISPLAY oder WAYLAND_DISPLAY).
  vellamor --rueckgaengig DATEI
      nimmt die Änderungen zurück, die das Protokoll DATEI eines Laufs nennt.
  vellamor --help
  vellamor --version

Optionen:
  --rueckgaengig DATEI  setzt jeden Satz, dessen datei noch den neuen Pfad aus dem Protokoll
                        enthält, auf den alten zurück, den letzten Eintrag zuerst; ein seither
                        geänderter Satz bleibt, wie er ist, und wird gemeldet
  --help                zeigt diese Hilfe
  --version             zeigt Name und Version

Ausgabe: eine Zeile je zurückgesetztem Satz, z. B. "Satz 17: D:\Ablage\a.pdf -> C:\Daten\a.pdf",
danach die Zählung. Meldungen über Fehler stehen auf der Standardfehlerausgabe.

Rückgabewerte:
  0  erfolgreich (beim Zurücknehmen: alle Änderungen zurückgenommen)
  1  Fehler, auch eine unbekannte Option oder das Fenster ohne grafische Anzeige
  3  beim Zurücknehmen blieben seit dem Lauf geänderte Sätze, wie sie sind
)";
}
