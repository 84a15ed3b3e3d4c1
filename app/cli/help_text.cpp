// help_text.cpp - the texts of --help and --version; the version comes from the build. The help
// speaks of the system it runs on: its program files, its separator, the log's place, and on
// Linux the display that the window needs and the arguments' encoding.
#include "help_text.h"

#include <string_view>

namespace {

// Builds the German help as one string from fixed text and the few passages that differ between
// Windows and other systems. Those passages sit in one SystemWords constant, chosen when the
// program is compiled, and HelpText splices them in at fixed places. Each is a fragment, not a
// sentence of its own: its indentation, first blank and missing line end have to suit the text
// before and after it. The result is only returned; printing is left to the caller.
struct SystemWords {
  std::string_view window;     // how the window is started
  std::string_view table;      // the table in its directory
  // Begins in the middle of a line, right after "eine neue Datei ", so only its further lines
  // carry the 24 blanks of the option column.
  std::string_view logPlace;   // the default log, in the option's column, to the end of its text
  // Joined directly to a full stop, so a text that is not empty has to bring its own leading
  // blank; an empty one simply ends the paragraph.
  std::string_view arguments;  // what the arguments must be, after the output's paragraph
  // Follows "  1  " in the list of exit codes and stays on that one line.
  std::string_view failure;    // what exit code 1 covers
};

#ifdef _WIN32
// The values go to the members by position, and all five have the same type: two in the wrong
// order would still compile and only show up in the printed help. Raw strings keep the backslashes
// of the paths and the line breaks as they are typed.
constexpr SystemWords kSystem = {
    R"(  vellamor.exe
      öffnet das Fenster; die Befehlszeile ist vellamor.com, das cmd und PowerShell für
      "vellamor" nehmen.)",
    R"(VERZ\vellamor.dbf)",
    R"(vellamor-JJJJ-MM-TT_hh-mm-ss.csv in
                        %LOCALAPPDATA%\vellamor\. Es nennt jede geplante Änderung und steht auf
                        der Platte, bevor der erste Satz geschrieben wird.)",
    "",
    "Fehler, auch eine unbekannte Option",
};
#else
// Needs the same order of values as the Windows constant; a member added to SystemWords needs a
// text in both, or it stays empty on one system without an error. Here the failure text also
// covers the missing display, for which the command line returns the same code 1.
constexpr SystemWords kSystem = {
    R"(  vellamor
      öffnet das Fenster (braucht eine grafische Anzeige: DISPLAY oder WAYLAND_DISPLAY).)",
    "VERZ/vellamor.dbf",
    R"(vellamor-JJJJ-MM-TT_hh-mm-ss.csv in
                        $XDG_STATE_HOME/vellamor/ (sonst
                        ~/.local/state/vellamor/). Es nennt jede geplante Änderung und steht auf
                        der Platte, bevor der erste Satz geschrieben wird.)",
    " Alle Argumente müssen UTF-8 sein.",
    "Fehler, auch eine unbekannte Option oder das Fenster ohne grafische Anzeige",
};
#endif

}  // namespace

// Carries no line end, because HelpText continues the same line with " - verschiebt"; the caller
// that prints the version alone adds one.
std::string VersionText() { return std::string("vellamor ") + VELLAMOR_VERSION; }

// Nothing ties this text to the code it describes. A change to the option table, to the rules for
// combining options, to the ExitCode values or to the format of the output has to be carried over
// by hand.
std::string HelpText() {
  // Made a std::string once because the text needs it in three places and a string_view cannot be
  // joined to a string with + in the C++ standards in common use; the passages used once are
  // converted where they stand.
  const std::string table(kSystem.table);
  // The chain has to start with a std::string, as two literals cannot be added. Each raw literal
  // ends at the first closing bracket followed directly by a quotation mark, so the help may not
  // contain that pair. The line break right after an opening bracket is part of the text and ends
  // the line of the passage before it. The last literal closes with a line break, so the caller
  // adds none.
  return VersionText() + R"( - verschiebt die Dateipfade im Feld datei der Tabelle vellamor.dbf

Aufruf:
)" + std::string(kSystem.window) +
         R"(
  vellamor --verzeichnis VERZ --alt TEXT --neu TEXT [--ab SATZ] [--probelauf]
           [--protokoll DATEI] [INDEXOPTIONEN]
      der Lauf von "Starten" ohne Fenster: ersetzt in )" +
         table + R"( vom Satz SATZ bis zum
      letzten im Feld datei das erste Vorkommen von TEXT (--alt) durch TEXT (--neu).
  vellamor --rueckgaengig DATEI [INDEXOPTIONEN]
      nimmt die Änderungen zurück, die das Protokoll DATEI eines Laufs nennt.
  vellamor --index-neu VERZ [--index DATEI]... [--index-ordnung ORDNUNG]...
      baut die Clipper-Indexe der Tabelle )" +
         table + R"( neu auf.
  vellamor --help
  vellamor --version

Optionen:
  --verzeichnis VERZ    das Verzeichnis, in dem vellamor.dbf liegt
  --alt TEXT            der Pfadtext, der ersetzt wird (genau so, Groß-/Kleinschreibung zählt)
  --neu TEXT            der Pfadtext, der an seine Stelle tritt
  --ab SATZ             die Nummer des ersten Satzes des Laufs (Vorgabe: 1); nach einem
                        Abbruch nennt die Meldung die Nummer, mit der es weitergeht
  --probelauf           zeigt, was der Lauf ändern würde und welche Indexe er pflegen würde;
                        schreibt nichts und sperrt keinen Satz
  --protokoll DATEI     das Protokoll des Laufs: eine neue Datei, oder ein vollständiges
                        Protokoll dieser Version, das Ihnen gehört und nur für Sie
                        beschreibbar ist; es wird ergänzt (jede andere Datei, auch eine leere,
                        eine Verknüpfung oder eine Pipe, wird abgelehnt); ohne diese Option
                        eine neue Datei )" +
         std::string(kSystem.logPlace) + R"(
  --rueckgaengig DATEI  prüft erst das ganze Protokoll, dann, den letzten Eintrag zuerst: ein
                        Satz, dessen datei den neuen Pfad enthält, bekommt den alten zurück,
                        Byte für Byte; einer mit dem alten Pfad braucht nichts (so lässt es
                        sich wiederholen); ein seither anders geänderter Satz bleibt, wie er
                        ist, und wird gemeldet; unlesbare Zeilen und solche, deren Satz es
                        nicht mehr gibt, werden genannt und übergangen
  --index-neu VERZ      baut jeden Index (*.ntx) neben )" +
         table + R"( neu auf, der zu
                        ihr gehört (zu keiner anderen Tabelle im Verzeichnis passt, oder mit
                        --index genannt ist) und dessen Art das Werkzeug pflegt: nach einem
                        abgebrochenen Lauf oder wenn ein Lauf meldet, dass ein Index nicht zur
                        Tabelle passt; unter der Sperre der ganzen Tabelle, die andere Clipper-
                        Programme achten (solange eines Sätze gesperrt hält, wird gewartet, dann
                        abgelehnt); danach wird jeder gebaute Index geprüft

Indexoptionen (Lauf, Zurücknehmen, --index-neu): ein Lauf und ein Zurücknehmen pflegen jeden
Index der Tabelle; einer, der zur Tabelle gehört (oder gehören kann), dessen Schlüssel datei
nennt und der sich nicht pflegen lässt, lässt sie ablehnen, bevor etwas geschrieben ist
(Rückgabewert 4). Das Protokoll nennt die Sortierfolge, in der der Lauf jeden Index gepflegt
hat; das Zurücknehmen pflegt ihn in derselben.
  --index DATEI         nennt einen Index der Tabelle (wiederholbar): nur die genannten werden
                        gepflegt, auch wenn sie zu einer anderen Tabelle ebenso passen; die
                        übrigen bleiben, wie sie sind
  --index-lassen NAME   lässt den Index NAME, wie er ist (wiederholbar): er wird nicht gepflegt
                        und muss danach vom Programm, dem er gehört, neu aufgebaut werden
  --index-ordnung ORDNUNG
                        die Sortierfolge eines Index, dessen Schlüssel sie nicht zeigen:
                        deutsch oder bytes für jeden solchen Index, NAME=deutsch oder
                        NAME=bytes für den Index NAME (wiederholbar; dessen Schlüssel müssen
                        dann in ihr stehen; beim Zurücknehmen gilt sie vor der des Protokolls)
  --help                zeigt diese Hilfe
  --version             zeigt Name und Version

Ausgabe: eine Zeile je geändertem Satz, z. B. "Satz 17: C:\Daten\a.pdf -> D:\Ablage\a.pdf"
(beim Zurücknehmen umgekehrt), danach die Zählung und eine Zeile je Index neben der Tabelle:
gepflegt oder warum nicht. Meldungen über Fehler stehen auf der Standardfehlerausgabe, jede
beginnt mit "vellamor: "; nach einem Abbruch nennen sie, wie viele Sätze geändert wurden, das
Protokoll und das --ab, mit dem derselbe Aufruf weitermacht.)" +
         std::string(kSystem.arguments) +
         R"(

Rückgabewerte:
  0  erfolgreich (beim Zurücknehmen: jeder Satz wieder wie vor dem Lauf)
  1  )" + std::string(kSystem.failure) +
         R"(
  2  Lauf abgelehnt, weil ein Ergebnis nicht ins Feld datei passt; nichts geschrieben
  3  beim Zurücknehmen blieben seit dem Lauf geänderte Sätze, wie sie sind, oder Zeilen des
     Protokolls wurden übergangen
  4  Lauf abgelehnt, weil ein Index nicht gepflegt werden kann; nichts geschrieben
)";
}
