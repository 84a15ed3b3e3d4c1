// The program's command line without any display: --version and --help answer, the window
// without a display says so in German instead of Qt's abort, and a command line the program
// does not accept is refused naming the fault, with the hint to --help; all with exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_process.h"

namespace {

// The tests hand a command line to RunProgram and judge the run by its exit code and the two
// captured texts, out and err. Short, fixed answers are compared whole, while the long help text
// and a message with a varying tail are searched for pieces. For the missing display and for
// refused command lines there is one test body each, and a table row supplies the arguments or
// environment and, for refusals, the expected reason. RunWith builds many of the refusal rows by
// appending options to the complete run in kRun.
TEST(CliStartTest, VersionPrintsNameAndVersion) {
  const ProgramResult result = RunProgram({"--version"});
  EXPECT_EQ(result.exitCode, 0);
  // VELLAMOR_VERSION has to be a string literal, because it is joined with its neighbours at
  // compile time.
  EXPECT_EQ(result.out, "vellamor " VELLAMOR_VERSION "\n");
  EXPECT_EQ(result.err, "");
}

TEST(CliStartTest, HelpListsEveryOptionAndTheExitCodesInGerman) {
  const ProgramResult result = RunProgram({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  // The list is kept by hand, so a new option needs its own entry. The exit code entries begin
  // with a line break and two spaces, so a digit somewhere within a sentence does not satisfy
  // them.
  for (const char* shown :
       {"--verzeichnis VERZ", "--alt TEXT", "--neu TEXT", "--ab SATZ", "--probelauf",
        "--protokoll DATEI", "--rueckgaengig DATEI", "--index-neu VERZ", "--help", "--version",
        "Rückgabewerte:", "\n  0  erfolgreich", "\n  1  Fehler", "\n  2  Lauf abgelehnt",
        "\n  3  beim Zurücknehmen", "\n  4  Lauf abgelehnt, weil ein Index", "--index-lassen NAME",
        "--index-ordnung ORDNUNG", "Satz 17: C:\\Daten\\a.pdf -> D:\\Ablage\\a.pdf"}) {
    // EXPECT goes on after a failure, so one run reports all missing pieces, each printed by name.
    EXPECT_NE(result.out.find(shown), std::string::npos) << shown;
  }
}

// The help speaks of the system it runs on: on Windows of its two program files and the log's
// place there, and nothing of displays or Linux's folders.
TEST(CliStartTest, HelpNamesThePlacesOfItsSystem) {
  const ProgramResult result = RunProgram({"--help"});
#ifdef _WIN32
  const std::vector<std::string> shown = {"vellamor.exe", "vellamor.com",
                                          "%LOCALAPPDATA%\\vellamor\\", "VERZ\\vellamor.dbf"};
  // "VERZ/" is the counterpart of "VERZ\\" above: the same folder written with the other system's
  // separator must not slip into the help.
  const std::vector<std::string> absent = {"DISPLAY", "XDG_STATE_HOME", "~/", "VERZ/"};
#else
  const std::vector<std::string> shown = {"$XDG_STATE_HOME/vellamor/", "~/.local/state/vellamor/",
                                          "DISPLAY", "VERZ/vellamor.dbf"};
  const std::vector<std::string> absent = {"LOCALAPPDATA", "vellamor.exe", "VERZ\\"};
#endif
  for (const std::string& text : shown) EXPECT_NE(result.out.find(text), std::string::npos) << text;
  // The search is for substrings, so barring "DISPLAY" bars "WAYLAND_DISPLAY" as well.
  for (const std::string& text : absent)
    EXPECT_EQ(result.out.find(text), std::string::npos) << text;
}

#ifndef _WIN32  // a Windows session always has its desktop
struct NoDisplayCase {
  const char* name;
  // Entries of the form NAME=value, passed on to RunProgram. The row with an empty list holds on a
  // desktop only if RunProgram does not hand on the caller's own DISPLAY.
  std::vector<std::string> environment;
};
// GoogleTest finds this through the parameter's namespace and prints the case name in failures;
// without it the struct would appear as raw bytes.
void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class CliNoDisplayTest : public testing::TestWithParam<NoDisplayCase> {};

// An empty argument list asks for the window.
TEST_P(CliNoDisplayTest, WindowSaysSoInGermanAndEndsWith1) {
  const ProgramResult result = RunProgram({}, GetParam().environment);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "vellamor: Keine grafische Anzeige gefunden (weder DISPLAY noch WAYLAND_DISPLAY ist "
            "gesetzt), das Fenster kann nicht erscheinen. Ohne Anzeige dient die Befehlszeile "
            "(Übersicht: vellamor --help).\n");
}

// A variable that is set but empty must count as not set, and naming wayland and xcb as Qt
// platforms must not get past the display check. The lambda turns the case name into the end of
// the test name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Environments, CliNoDisplayTest,
    testing::Values(NoDisplayCase{"NothingSet", {}},
                    NoDisplayCase{"EmptyDisplays", {"DISPLAY=", "WAYLAND_DISPLAY="}},
                    NoDisplayCase{"PlatformsNeedingADisplay", {"QT_QPA_PLATFORM=wayland;xcb"}}),
    [](const testing::TestParamInfo<NoDisplayCase>& info) { return info.param.name; });
#endif

struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;
  // Given without the leading "vellamor: " and without the hint, since the test adds both.
  std::string reason;  // what the message says before the hint
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class CliRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(CliRefusedTest, NamesTheFaultWithTheHintToHelpAndEndsWith1) {
  const ProgramResult result = RunProgram(GetParam().arguments);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  // For MissingValue this gives "vellamor: --alt erwartet einen Wert (Übersicht: vellamor --help)"
  // and a line break. As the whole text is compared, a second message would fail the test.
  EXPECT_EQ(result.err, "vellamor: " + GetParam().reason + " (Übersicht: vellamor --help)\n");
}

// Holds all three options a run requires, so a row built on it is refused for what it adds and not
// for something missing.
const std::vector<std::string> kRun = {"--verzeichnis", "/tmp", "--alt", "C:", "--neu", "D:"};

// Puts the six arguments of kRun in front: RunWith({"--ab", "0"}) yields eight, with "--ab"
// seventh and "0" eighth. The NotUtf8 rows count on this order.
std::vector<std::string> RunWith(std::vector<std::string> more) {
  more.insert(more.begin(), kRun.begin(), kRun.end());
  return more;
}

// GivenTwice works because kRun already holds an --alt. RebuildWithUndo fixes which rule wins when
// two modes meet: --index-neu comes first on the command line, yet the message is the one for
// --rueckgaengig.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, CliRefusedTest,
    testing::Values(
        RefusedCase{"UnknownOption", {"--vorschau"}, "Unbekannte Option \"--vorschau\""},
        RefusedCase{"UnknownOptionInARun", RunWith({"-x"}), "Unbekannte Option \"-x\""},
        RefusedCase{"StrayArgument", {"/tmp"}, "Unerwartetes Argument \"/tmp\""},
        RefusedCase{
            "MissingValue", {"--verzeichnis", "/tmp", "--alt"}, "--alt erwartet einen Wert"},
        RefusedCase{"MissingLog", {"--rueckgaengig"}, "--rueckgaengig erwartet einen Wert"},
        RefusedCase{"MissingNewText",
                    {"--verzeichnis", "/tmp", "--alt", "C:"},
                    "Für einen Lauf fehlt --neu"},
        RefusedCase{"MissingDirectory",
                    {"--alt", "C:", "--neu", "D:"},
                    "Für einen Lauf fehlt --verzeichnis"},
        RefusedCase{"GivenTwice", RunWith({"--alt", "E:"}), "--alt ist mehrfach angegeben"},
        RefusedCase{"UndoGivenTwice",
                    {"--rueckgaengig", "a.csv", "--rueckgaengig", "b.csv"},
                    "--rueckgaengig ist mehrfach angegeben"},
        RefusedCase{"RecordNumberZero", RunWith({"--ab", "0"}),
                    "--ab erwartet eine Satznummer ab 1, nicht \"0\""},
        RefusedCase{"RecordNumberNegative", RunWith({"--ab", "-3"}),
                    "--ab erwartet eine Satznummer ab 1, nicht \"-3\""},
        RefusedCase{"LogWithForecast", RunWith({"--probelauf", "--protokoll", "/tmp/p.csv"}),
                    "--protokoll passt nicht zu --probelauf: ein Probelauf schreibt nichts"},
        RefusedCase{"UndoWithRunOptions",
                    {"--rueckgaengig", "/tmp/p.csv", "--alt", "C:"},
                    "--rueckgaengig nimmt nur --index, --index-lassen und --index-ordnung an, "
                    "keine anderen Optionen"},
        RefusedCase{"MissingIndexDirectory", {"--index-neu"}, "--index-neu erwartet einen Wert"},
        RefusedCase{"RebuildWithRunOptions",
                    {"--verzeichnis", "/tmp", "--index-neu", "/tmp"},
                    "--index-neu nimmt nur --index und --index-ordnung an, keine anderen "
                    "Optionen"},
        RefusedCase{"RebuildLeavingAnIndex",
                    {"--index-neu", "/tmp", "--index-lassen", "a.ntx"},
                    "--index-neu nimmt nur --index und --index-ordnung an, keine anderen "
                    "Optionen"},
        RefusedCase{"RebuildWithUndo",
                    {"--index-neu", "/tmp", "--rueckgaengig", "/tmp/p.csv"},
                    "--rueckgaengig nimmt nur --index, --index-lassen und --index-ordnung an, "
                    "keine anderen Optionen"},
        RefusedCase{"OrderThatIsNone", RunWith({"--index-ordnung", "a.ntx=französisch"}),
                    "--index-ordnung erwartet deutsch, bytes, NAME=deutsch oder NAME=bytes, "
                    "nicht \"a.ntx=französisch\""},
        RefusedCase{"IndexOptionWithoutItsValue", RunWith({"--index"}),
                    "--index erwartet einen Wert"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

#ifndef _WIN32  // Windows hands the arguments over in UTF-16, which holds no such bytes
// The byte FC is no valid UTF-8, and C3 opens a two-byte character that the end of the argument
// cuts off. Counting starts at 1 after the program's name: six arguments from kRun, --protokoll as
// the seventh, its value as the eighth. In "\xFCro" the escape ends at the r; a following letter
// from a to f would be read as part of it.
INSTANTIATE_TEST_SUITE_P(
    NotUtf8, CliRefusedTest,
    testing::Values(
        RefusedCase{"LogNotUtf8", RunWith({"--protokoll", "/tmp/B\xFCro.csv"}),
                    "Das 8. Argument ist kein UTF-8-Text; die Befehlszeile nimmt nur UTF-8 an"},
        RefusedCase{"DirectoryNotUtf8",
                    {"--verzeichnis", "/tmp/\xC3", "--alt", "C:", "--neu", "D:"},
                    "Das 2. Argument ist kein UTF-8-Text; die Befehlszeile nimmt nur UTF-8 an"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });
#endif

TEST(CliStartTest, AnOldTextThatLooksLikeAnOptionIsAText) {
  // "--help" as the old text is a text, not the help: the run is refused only for its
  // missing --neu.
  const ProgramResult result = RunProgram({"--verzeichnis", "/tmp", "--alt", "--help"});
  // The exit code already tells the two readings apart, as the help ends with 0.
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("Für einen Lauf fehlt --neu"), std::string::npos) << result.err;
}

TEST(CliStartTest, AValueIsTakenAsItStandsEvenWhenItLooksLikeAnOption) {
  // "--help" after --rueckgaengig names the log, not the help.
  const ProgramResult result = RunProgram({"--rueckgaengig", "--help"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  // Only the beginning is compared, because the cause after the colon is left open. The test needs
  // a working directory without a readable file called "--help".
  EXPECT_TRUE(result.err.starts_with("vellamor: Das Protokoll --help kann nicht gelesen werden: "))
      << result.err;
}

}  // namespace
