// `vellamor --rueckgaengig LOGDATEI` on logs written here by hand in the run's format: every
// record that still holds its logged new path gets its old one back, last logged first; a
// record changed since is left alone and reported (exit 3); a log that is not one, or names a
// table that does not open, fails with exit 1 before anything is written. The files are
// checked by the independent reader.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "program_process.h"
#include "run_fixture.h"

namespace {

using Paths = std::vector<std::optional<std::string>>;

// The log's bytes: BOM, header, then the given lines, each already in the log's CSV form.
std::string LogText(const std::vector<std::string>& lines) {
  std::string text =
      "\xEF\xBB\xBF"
      "Tabelle;Satz;Alt;Neu\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

struct Log {
  dbf_test::TempDir dir;
  std::string path = dir.File("vellamor-2026-12-18_10-00-00.csv");
  explicit Log(const std::vector<std::string>& lines) {
    dbf_test::WriteFileBytes(path, LogText(lines));
  }
};

// The table as a run that moved C:\Daten to D:\Ablage left it: records 2 and 4 changed.
RunTableFile TableAfterRun() {
  return RunTableFile(dbf_test::PathTable({R"(C:\Andere\a.pdf)", R"(D:\Ablage\Büro\b.pdf)",
                                           R"(C:\Andere\c.pdf)", R"(D:\Ablage\d;"x".pdf)"}));
}

std::vector<std::string> LinesOfTheRun(const RunTableFile& table) {
  return {table.Path() + R"(;2;C:\Daten\Büro\b.pdf;D:\Ablage\Büro\b.pdf)",
          table.Path() + R"(;4;"C:\Daten\d;""x"".pdf";"D:\Ablage\d;""x"".pdf")"};
}

TEST(CliUndoTest, PutsBackEveryLoggedRecordLastLoggedFirst) {
  const RunTableFile table = TableAfterRun();
  const Log log(LinesOfTheRun(table));
  const ProgramResult result = RunProgram({"--rueckgaengig", log.path});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "Tabelle " + table.Path() +
                            ":\n"
                            R"(Satz 4: D:\Ablage\d;"x".pdf -> C:\Daten\d;"x".pdf)"
                            "\n"
                            R"(Satz 2: D:\Ablage\Büro\b.pdf -> C:\Daten\Büro\b.pdf)"
                            "\n2 von 2 Änderungen zurückgenommen.\n");
  ExpectOnlyPathsChanged(
      table, Paths{std::nullopt, R"(C:\Daten\Büro\b.pdf)", std::nullopt, R"(C:\Daten\d;"x".pdf)"});
}

TEST(CliUndoTest, LeavesARecordChangedSinceTheRunAloneReportsItAndEndsWith3) {
  const RunTableFile table = TableAfterRun();
  WritePathAsAnotherProgram(table, 2, R"(E:\Neu\b.pdf)");
  const Log log(LinesOfTheRun(table));
  const ProgramResult result = RunProgram({"--rueckgaengig", log.path});
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_NE(result.out.find("Satz 2: belassen, seit dem Lauf geändert: datei enthält "
                            R"("E:\Neu\b.pdf" statt "D:\Ablage\Büro\b.pdf")"
                            "\n"),
            std::string::npos)
      << result.out;
  EXPECT_TRUE(result.out.ends_with("\n1 von 2 Änderungen zurückgenommen, 1 belassen.\n"))
      << result.out;
  ExpectOnlyPathsChanged(
      table, Paths{std::nullopt, R"(E:\Neu\b.pdf)", std::nullopt, R"(C:\Daten\d;"x".pdf)"});
}

TEST(CliUndoTest, ARecordThatTwoRunsChangedGoesBackToItsFirstState) {
  const RunTableFile table(dbf_test::PathTable({R"(F:\Zweiter\a.pdf)"}));
  const Log log({table.Path() + R"(;1;C:\Erster\a.pdf;E:\Mitte\a.pdf)",
                 table.Path() + R"(;1;E:\Mitte\a.pdf;F:\Zweiter\a.pdf)"});
  const ProgramResult result = RunProgram({"--rueckgaengig", log.path});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(result.out.ends_with("\n2 von 2 Änderungen zurückgenommen.\n")) << result.out;
  ExpectOnlyPathsChanged(table, Paths{R"(C:\Erster\a.pdf)"});
}

TEST(CliUndoTest, TablesAreUndoneOnceEachInTheOrderTheLogFirstNamesThem) {
  const RunTableFile first(dbf_test::PathTable({R"(D:\a.pdf)", R"(D:\b.pdf)"}));
  const RunTableFile second(dbf_test::PathTable({R"(D:\c.pdf)"}));
  const Log log({first.Path() + R"(;1;C:\a.pdf;D:\a.pdf)",
                 second.Path() + R"(;1;C:\c.pdf;D:\c.pdf)",
                 first.Path() + R"(;2;C:\b.pdf;D:\b.pdf)"});
  const ProgramResult result = RunProgram({"--rueckgaengig", log.path});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Tabelle " + first.Path() +
                            ":\n"
                            R"(Satz 2: D:\b.pdf -> C:\b.pdf)"
                            "\n"
                            R"(Satz 1: D:\a.pdf -> C:\a.pdf)"
                            "\nTabelle " +
                            second.Path() +
                            ":\n"
                            R"(Satz 1: D:\c.pdf -> C:\c.pdf)"
                            "\n3 von 3 Änderungen zurückgenommen.\n");
  ExpectOnlyPathsChanged(first, Paths{R"(C:\a.pdf)", R"(C:\b.pdf)"});
  ExpectOnlyPathsChanged(second, Paths{R"(C:\c.pdf)"});
}

// A failure before the first write: exit 1, the message on standard error, the table as it was.
struct FailureCase {
  const char* name;
  // The log's lines for the table at `tablePath`; a null result: no log file at all.
  std::optional<std::vector<std::string>> (*lines)(const std::string& tablePath);
  std::string message;  // what standard error holds, %LOG% and %TABLE% for the two paths
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class CliUndoFailureTest : public testing::TestWithParam<FailureCase> {};

std::string Replaced(std::string text, const std::string& name, const std::string& value) {
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
    text.replace(at, name.size(), value);
    at += value.size();
  }
  return text;
}

TEST_P(CliUndoFailureTest, EndsWith1BeforeAnythingIsWritten) {
  const RunTableFile table = TableAfterRun();
  const auto lines = GetParam().lines(table.Path());
  dbf_test::TempDir logDir;
  const std::string logPath = logDir.File("protokoll.csv");
  if (lines) dbf_test::WriteFileBytes(logPath, LogText(*lines));
  const ProgramResult result = RunProgram({"--rueckgaengig", logPath});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(
      result.err,
      Replaced(Replaced(GetParam().message, "%LOG%", logPath), "%TABLE%", table.Path()) + "\n");
  ExpectOnlyPathsChanged(table, Paths(4));
}

// An absolute directory that is not there, as the system spells it.
#ifdef _WIN32
constexpr const char* kMissingDirectory = "C:\\nonexistent\\dir";
#else
constexpr const char* kMissingDirectory = "/nonexistent/dir";
#endif

INSTANTIATE_TEST_SUITE_P(
    Failures, CliUndoFailureTest,
    testing::Values(
        FailureCase{"LogMissing",
                    [](const std::string&) -> std::optional<std::vector<std::string>> {
                      return std::nullopt;
                    },
                    "Das Protokoll %LOG% kann nicht gelesen werden: Datei oder Verzeichnis nicht "
                    "vorhanden (errno 2)"},
        FailureCase{"MalformedSecondEntry",
                    [](const std::string& t) -> std::optional<std::vector<std::string>> {
                      return std::vector<std::string>{
                          t + R"(;2;C:\Daten\Büro\b.pdf;D:\Ablage\Büro\b.pdf)", t + ";vier;a;b"};
                    },
                    "Protokoll %LOG%, Zeile 3: \"vier\" ist keine Satznummer."},
        FailureCase{"DirectoryMissing",
                    [](const std::string&) -> std::optional<std::vector<std::string>> {
                      return std::vector<std::string>{kMissingDirectory +
                                                      std::string("/vellamor.dbf;1;a;b")};
                    },
                    "Fehler 5020: Der Verbindungspfad \"" + std::string(kMissingDirectory) +
                        "\" ist kein vorhandenes Verzeichnis."},
        FailureCase{"TableMissing",
                    [](const std::string& t) -> std::optional<std::vector<std::string>> {
                      return std::vector<std::string>{t + ".alt;1;a;b"};
                    },
                    "vellamor: Fehler 7041: Die Tabellendatei %TABLE%.alt wurde nicht gefunden."},
        FailureCase{"OldPathTheFieldCannotHold",
                    [](const std::string& t) -> std::optional<std::vector<std::string>> {
                      return std::vector<std::string>{t + R"(;2;C:\€\b.pdf;D:\Ablage\Büro\b.pdf)"};
                    },
                    "vellamor: Datensatz 2: Das Zeichen '€' (U+20AC) kann im Feld 'datei' nicht "
                    "gespeichert werden."},
        FailureCase{"RecordBeyondTheTable",
                    [](const std::string& t) -> std::optional<std::vector<std::string>> {
                      return std::vector<std::string>{
                          t + R"(;2;C:\Daten\Büro\b.pdf;D:\Ablage\Büro\b.pdf)", t + ";99;a;b"};
                    },
                    "vellamor: Datensatz 99 aus Zeile 3 des Protokolls gibt es nicht, die "
                    "Tabelle hat 4 Datensätze."}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
