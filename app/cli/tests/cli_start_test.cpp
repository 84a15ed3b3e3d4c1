// The program's command line without any display: --version and --help answer, the window
// without a display says so in German instead of Qt's abort, and a command line the program
// does not accept is refused naming the fault, with the hint to --help; all with exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_process.h"

namespace {

TEST(CliStartTest, VersionPrintsNameAndVersion) {
  const ProgramResult result = RunProgram({"--version"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "vellamor " VELLAMOR_VERSION "\n");
  EXPECT_EQ(result.err, "");
}

TEST(CliStartTest, HelpListsEveryOptionAndTheExitCodesInGerman) {
  const ProgramResult result = RunProgram({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  for (const char* shown : {"--rueckgaengig DATEI", "--help", "--version", "Rückgabewerte:",
                            "\n  0  erfolgreich", "\n  1  Fehler", "\n  3  beim Zurücknehmen"}) {
    EXPECT_NE(result.out.find(shown), std::string::npos) << shown;
  }
}

struct NoDisplayCase {
  const char* name;
  std::vector<std::string> environment;
};
void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class CliNoDisplayTest : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(CliNoDisplayTest, WindowSaysSoInGermanAndEndsWith1) {
  const ProgramResult result = RunProgram({}, GetParam().environment);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "vellamor: Keine grafische Anzeige gefunden (weder DISPLAY noch WAYLAND_DISPLAY ist "
            "gesetzt), das Fenster kann nicht erscheinen. Ohne Anzeige dient die Befehlszeile "
            "(Übersicht: vellamor --help).\n");
}

INSTANTIATE_TEST_SUITE_P(
    Environments, CliNoDisplayTest,
    testing::Values(NoDisplayCase{"NothingSet", {}},
                    NoDisplayCase{"EmptyDisplays", {"DISPLAY=", "WAYLAND_DISPLAY="}},
                    NoDisplayCase{"PlatformsNeedingADisplay", {"QT_QPA_PLATFORM=wayland;xcb"}}),
    [](const testing::TestParamInfo<NoDisplayCase>& info) { return info.param.name; });

struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string reason;  // what the message says before the hint
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class CliRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(CliRefusedTest, NamesTheFaultWithTheHintToHelpAndEndsWith1) {
  const ProgramResult result = RunProgram(GetParam().arguments);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "vellamor: " + GetParam().reason + " (Übersicht: vellamor --help)\n");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, CliRefusedTest,
    testing::Values(
        RefusedCase{"UnknownOption", {"--vorschau"}, "Unbekannte Option \"--vorschau\""},
        RefusedCase{"StrayArgument", {"/tmp"}, "Unerwartetes Argument \"/tmp\""},
        RefusedCase{"MissingValue", {"--rueckgaengig"}, "--rueckgaengig erwartet einen Wert"},
        RefusedCase{"GivenTwice",
                    {"--rueckgaengig", "a.csv", "--rueckgaengig", "b.csv"},
                    "--rueckgaengig ist mehrfach angegeben"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST(CliStartTest, AValueIsTakenAsItStandsEvenWhenItLooksLikeAnOption) {
  // "--help" after --rueckgaengig names the log, not the help.
  const ProgramResult result = RunProgram({"--rueckgaengig", "--help"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("Das Protokoll --help kann nicht gelesen werden: "))
      << result.err;
}

}  // namespace
