// `vellamor --rueckgaengig LOGDATEI`, on logs of the first version written here by hand and on
// logs of real runs: last line first across the whole log, every record that holds its logged
// new path gets its old one back; one that holds the old one needs nothing (an undo repeated or
// resumed ends with 0); one changed since is left alone and reported (exit 3); a correction
// supersedes its run's line before it; a record that runs changed and changed back is not
// written; the field's exact bytes come back; a table is one file however the log spells it; a
// torn last line is reported and left out; a damaged line or one whose record is gone is named
// and skipped, the rest undone (exit 3); a log that is not one, or names a table that does not
// open, fails with exit 1 before anything is written. The files are checked by the independent
// reader.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "path_run.h"
#include "program_process.h"
#include "run_fixture.h"
#include "table_opener.h"

namespace {

using Paths = std::vector<std::optional<std::string>>;

// A log of the first version: BOM, header, then the given lines, each already in the log's CSV
// form.
std::string LogText(const std::vector<std::string>& lines) {
  // The first three bytes are the UTF-8 byte order mark. The literal is split after them so that
  // the hex escape \xBF cannot run on into the header's text.
  std::string text =
      "\xEF\xBB\xBF"
      "Tabelle;Satz;Alt;Neu\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A log file that exists as soon as the object is built. `dir` has to stay declared before `path`,
// since members are initialised in declaration order and `path` is made from `dir`.
struct Log {
  dbf_test::TempDir dir;
  std::string path = dir.File("vellamor-2026-12-18_10-00-00.csv");
  explicit Log(const std::vector<std::string>& lines) {
    dbf_test::WriteFileBytes(path, LogText(lines));
  }
};

// Puts `value` in place of each `name`. The search goes on behind the inserted text, so a value
// that contains the name is not replaced again: "a%LOG%b" with "/x" becomes "a/xb", and the next
// search starts at index 3. `name` must not be empty, as it would be found at every position.
std::string Replaced(std::string text, const std::string& name, const std::string& value) {
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
    text.replace(at, name.size(), value);
    at += value.size();
  }
  return text;
}

// The table as a run that moved C:\Daten to D:\Ablage left it: records 2 and 4 changed.
const std::vector<std::string> kAfterRun = {R"(C:\Andere\a.pdf)", R"(D:\Ablage\Büro\b.pdf)",
                                            R"(C:\Andere\c.pdf)", R"(D:\Ablage\d;"x".pdf)"};
const Paths kBeforeRun = {std::nullopt, R"(C:\Daten\Büro\b.pdf)", std::nullopt,
                          R"(C:\Daten\d;"x".pdf)"};

std::vector<std::string> LinesOfTheRun(const std::string& table) {
  return {table + R"(;2;C:\Daten\Büro\b.pdf;D:\Ablage\Büro\b.pdf)",
          table + R"(;4;"C:\Daten\d;""x"".pdf";"D:\Ablage\d;""x"".pdf")"};
}

// Guards U2 (app/run/README.md).
TEST(CliUndoTest, PutsBackEveryLoggedRecordLastLoggedFirst) {
  const RunTableFile table(dbf_test::PathTable(kAfterRun));
  const Log log(LinesOfTheRun(table.Path()));
  const ProgramResult result = RunProgram({"--rueckgaengig", log.path});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "Tabelle " + table.Path() +
                            ":\n"
                            R"(Satz 4: D:\Ablage\d;"x".pdf -> C:\Daten\d;"x".pdf)"
                            "\n"
                            R"(Satz 2: D:\Ablage\Büro\b.pdf -> C:\Daten\Büro\b.pdf)"
                            "\n2 von 2 Änderungen zurückgenommen.\n");
  ExpectOnlyPathsChanged(table, kBeforeRun);
}

// Guards U2 (app/run/README.md).
TEST(CliUndoTest, LeavesARecordChangedSinceTheRunAloneReportsItAndEndsWith3) {
  const RunTableFile table(dbf_test::PathTable(kAfterRun));
  WritePathAsAnotherProgram(table, 2, R"(E:\Neu\b.pdf)");
  const Log log(LinesOfTheRun(table.Path()));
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

// Guards U1 and U2 (app/run/README.md).
TEST(CliUndoTest, LinesOfTwoTablesAreUndoneLastLineFirstEachTableOpenedOnce) {
  const RunTableFile first(dbf_test::PathTable({R"(D:\a.pdf)", R"(D:\b.pdf)"}));
  const RunTableFile second(dbf_test::PathTable({R"(D:\c.pdf)"}));
  const Log log({first.Path() + R"(;1;C:\a.pdf;D:\a.pdf)",
                 second.Path() + R"(;1;C:\c.pdf;D:\c.pdf)",
                 first.Path() + R"(;2;C:\b.pdf;D:\b.pdf)"});
  const ProgramResult result = RunProgram({"--rueckgaengig", log.path});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Tabelle " + first.Path() + ":\n" + R"(Satz 2: D:\b.pdf -> C:\b.pdf)" +
                            "\nTabelle " + second.Path() + ":\n" +
                            R"(Satz 1: D:\c.pdf -> C:\c.pdf)" + "\nTabelle " + first.Path() +
                            ":\n" + R"(Satz 1: D:\a.pdf -> C:\a.pdf)" +
                            "\n3 von 3 Änderungen zurückgenommen.\n");
  ExpectOnlyPathsChanged(first, Paths{R"(C:\a.pdf)", R"(C:\b.pdf)"});
  ExpectOnlyPathsChanged(second, Paths{R"(C:\c.pdf)"});
}

// --- Undo again: repeated, or resumed after it stopped ----------------------------------------

struct AgainCase {
  const char* name;
  std::vector<std::string> table;                               // the paths after the runs
  std::vector<std::string> (*lines)(const std::string& table);  // the log's lines
  std::uint32_t heldRecord;  // held locked by another program during the first undo; 0: none
  int firstExitCode;
  std::string firstErr;   // %TABLE%, %LOG%
  std::string secondOut;  // %TABLE%
  Paths paths;            // the file at the end
};
void PrintTo(const AgainCase& c, std::ostream* os) { *os << c.name; }

class CliUndoAgainTest : public testing::TestWithParam<AgainCase> {};

// Guards U4 (app/run/README.md).
TEST_P(CliUndoAgainTest, PutsBackWhatIsLeftFindsTheRestAsBeforeAndEndsWith0) {
  const AgainCase& c = GetParam();
  const RunTableFile table(dbf_test::PathTable(c.table));
  const Log log(c.lines(table.Path()));
  const auto expand = [&](const std::string& text) {
    return Replaced(Replaced(text, "%TABLE%", table.Path()), "%LOG%", log.path);
  };
  std::optional<RecordLockHolder> holder;
  if (c.heldRecord != 0) holder.emplace(table.Path(), c.heldRecord);
  const ProgramResult first = RunProgram({"--rueckgaengig", log.path});
  EXPECT_EQ(first.exitCode, c.firstExitCode) << first.err;
  EXPECT_EQ(first.err, expand(c.firstErr));
  holder.reset();
  const std::string bytesBetween = dbf_test::ReadFileBytes(table.Path());

  const ProgramResult second = RunProgram({"--rueckgaengig", log.path});
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.out, expand(c.secondOut));
  if (c.heldRecord == 0) {
    EXPECT_EQ(dbf_test::ReadFileBytes(table.Path()), bytesBetween);
  }
  ExpectOnlyPathsChanged(table, c.paths);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUndoAgainTest,
    testing::Values(
        AgainCase{"Repeated", kAfterRun, LinesOfTheRun, 0, 0, "",
                  "0 von 2 Änderungen zurückgenommen, 2 schon wie vor dem Lauf.\n", kBeforeRun},
        // The second undo's last line finds the record as the first line left it.
        AgainCase{"RepeatedOnARecordThatTwoRunsChanged",
                  {R"(F:\Zweiter\a.pdf)"},
                  [](const std::string& t) {
                    return std::vector<std::string>{t + R"(;1;C:\Erster\a.pdf;E:\Mitte\a.pdf)",
                                                    t + R"(;1;E:\Mitte\a.pdf;F:\Zweiter\a.pdf)"};
                  },
                  0,
                  0,
                  "",
                  "0 von 2 Änderungen zurückgenommen, 2 schon wie vor dem Lauf.\n",
                  {R"(C:\Erster\a.pdf)"}},
        // Last line first: record 4 is put back, then record 2's lock is refused.
        AgainCase{"ResumedAfterARefusedRecordLock", kAfterRun, LinesOfTheRun, 2, 1,
                  "vellamor: Fehler 5035: Satz 2 der Tabelle %TABLE% ist von einem anderen "
                  "Programm oder Zugriff gesperrt.\nBis dahin wurde 1 Änderung aus dem Protokoll "
                  "%LOG% zurückgenommen; ein neuer Aufruf mit diesem Protokoll nimmt die übrigen "
                  "zurück.\n",
                  "Tabelle %TABLE%:\n"
                  R"(Satz 2: D:\Ablage\Büro\b.pdf -> C:\Daten\Büro\b.pdf)"
                  "\n1 von 2 Änderungen zurückgenommen, 1 schon wie vor dem Lauf.\n",
                  kBeforeRun}),
    [](const testing::TestParamInfo<AgainCase>& info) { return info.param.name; });

// --- Logs of real runs -------------------------------------------------------------------------

std::vector<std::string> RunArguments(const std::string& directory, const std::string& oldText,
                                      const std::string& newText, const std::string& log) {
  return {"--verzeichnis", directory, "--alt", oldText, "--neu", newText, "--protokoll", log};
}

// Paths that a spreadsheet would take for formulas are written escaped, and undo puts every
// one back exactly.
// Guards U5 (app/run/README.md).
TEST(CliUndoAfterRunTest, PathsThatLookLikeFormulasGoBackExactly) {
  const RunTableFile table(dbf_test::PathTable(
      {R"(=C:\Daten\a)", R"(+C:\Daten\b)", R"(-C:\Daten\c)", R"(@C:\Daten\d)", R"('C:\Daten\e)",
       R"x(=HYPERLINK("http://h/?"&A1;"C:\Daten"))x", R"(C:\Daten\'=g)"}));
  const dbf_test::TempDir logDir;
  const std::string log = logDir.File("umzug.csv");
  const ProgramResult run =
      RunProgram(RunArguments(table.Directory(), R"(C:\Daten)", R"(D:\Akten)", log));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string t = "L1;geplant;" + table.Path();
  std::string expected = kLogHeader;
  for (const std::string& line :
       {t + R"(;1;'=C:\Daten\a;'=D:\Akten\a)", t + R"(;2;'+C:\Daten\b;'+D:\Akten\b)",
        t + R"(;3;'-C:\Daten\c;'-D:\Akten\c)", t + R"(;4;'@C:\Daten\d;'@D:\Akten\d)",
        t + R"(;5;''C:\Daten\e;''D:\Akten\e)",
        t + R"x(;6;"'=HYPERLINK(""http://h/?""&A1;""C:\Daten"")";)x"
            R"x("'=HYPERLINK(""http://h/?""&A1;""D:\Akten"")")x",
        t + R"(;7;C:\Daten\'=g;D:\Akten\'=g)"}) {
    expected += line + "\r\n";
  }
  EXPECT_EQ(WithRunsNumbered(dbf_test::ReadFileBytes(log)), expected);

  const ProgramResult undo = RunProgram({"--rueckgaengig", log});
  EXPECT_EQ(undo.exitCode, 0) << undo.err;
  EXPECT_NE(undo.out.find("\nSatz 5: 'D:\\Akten\\e -> 'C:\\Daten\\e\n"), std::string::npos)
      << undo.out;
  EXPECT_TRUE(undo.out.ends_with("\n7 von 7 Änderungen zurückgenommen.\n")) << undo.out;
  EXPECT_EQ(dbf_test::ReadFileBytes(table.Path()), table.BytesBefore());
}

// The file's bytes but those of the header's date of the last update, which a writer sets.
std::string WithoutUpdateDate(std::string bytes) {
  if (bytes.size() >= 4) bytes.replace(1, 3, 3, '\0');
  return bytes;
}

// A field padded with NULs, one holding a path, its NUL and what a C program left behind it, one
// with a control character that another program stored: each comes back byte for byte, and the
// log shows the bytes as pictures.
// Guards U5 (app/run/README.md).
TEST(CliUndoAfterRunTest, TheFieldsComeBackByteForByte) {
  const RunTableFile table(
      dbf_test::PathTable({std::string(R"(C:\Daten\a.pdf)") + std::string(26, '\0'),
                           std::string("C:\\Daten\\b.pdf\0alter Rest", 25),
                           std::string("C:\\Daten\\c.pdf\0\t\x01", 17), R"(X:\d)"}));
  const dbf_test::TempDir logDir;
  const std::string log = logDir.File("umzug.csv");
  ASSERT_EQ(RunProgram(RunArguments(table.Directory(), R"(C:\Daten)", R"(D:\Akten)", log)).exitCode,
            0);
  const std::string logged = dbf_test::ReadFileBytes(log);
  EXPECT_NE(logged.find(";2;C:\\Daten\\b.pdf␀alter Rest;D:\\Akten\\b.pdf\r\n"), std::string::npos)
      << logged;
  EXPECT_NE(logged.find(";3;C:\\Daten\\c.pdf␀␉␁;"), std::string::npos) << logged;
  const ProgramResult undo = RunProgram({"--rueckgaengig", log});
  EXPECT_EQ(undo.exitCode, 0) << undo.err;
  std::string nulPadding;
  for (int n = 0; n < 26; ++n) nulPadding += "␀";
  EXPECT_NE(undo.out.find("Satz 1: D:\\Akten\\a.pdf -> C:\\Daten\\a.pdf" + nulPadding + "\n"),
            std::string::npos)
      << undo.out;
  EXPECT_EQ(WithoutUpdateDate(dbf_test::ReadFileBytes(table.Path())),
            WithoutUpdateDate(table.BytesBefore()));
}

// Another program changes records after the plan read them, before the run locks them: each
// gets a corrected line, and the undo puts back what that program stored, ends with 0 and,
// repeated, writes nothing.
// Guards U3 (app/run/README.md).
TEST(CliUndoAfterRunTest, ALogWithCorrectedLinesIsUndoneToTheEndAndAgainWritesNothing) {
  const RunTableFile table(dbf_test::PathTable(
      {R"(C:\Daten\1)", R"(C:\Daten\2)", R"(C:\Daten\3)", R"(C:\Daten\4)", R"(C:\Daten\5)"}));
  const dbf_test::TempDir logDir;
  const std::string log = logDir.File("umzug.csv");
  {
    TableOpener components;
    components.OpenTable(table.Directory());
    class OtherProgram : public RunListener {
     public:
      explicit OtherProgram(const RunTableFile& file) : file_(file) {}
      void BetweenRecords(std::uint32_t /*recno*/) override {
        if (++records_ != 1) return;
        WritePathAsAnotherProgram(file_, 3, R"(C:\Daten\spaet3)");
        WritePathAsAnotherProgram(file_, 5, R"(C:\Daten\spaet5)");
      }

     private:
      const RunTableFile& file_;
      int records_ = 0;
    } other(table);
    const RunSummary run = RunPathRewrite(*components.table, RunTexts{R"(C:\Daten)", R"(D:)"},
                                          RunOptions{log, nullptr}, other);
    ASSERT_EQ(run.changed, 5u);
  }
  const std::string logged = WithRunsNumbered(dbf_test::ReadFileBytes(log));
  EXPECT_NE(logged.find("L1;korrigiert;" + table.Path() + R"(;3;C:\Daten\spaet3;D:\spaet3)"),
            std::string::npos)
      << logged;

  const ProgramResult undo = RunProgram({"--rueckgaengig", log});
  EXPECT_EQ(undo.exitCode, 0) << undo.out;
  EXPECT_TRUE(
      undo.out.ends_with("\n5 von 7 Änderungen zurückgenommen, 2 durch eine Korrektur ersetzt.\n"))
      << undo.out;
  ExpectOnlyPathsChanged(table, Paths{std::nullopt, std::nullopt, R"(C:\Daten\spaet3)",
                                      std::nullopt, R"(C:\Daten\spaet5)"});
  const std::string afterUndo = dbf_test::ReadFileBytes(table.Path());
  const ProgramResult again = RunProgram({"--rueckgaengig", log});
  EXPECT_EQ(again.exitCode, 0) << again.out;
  EXPECT_EQ(again.out,
            "0 von 7 Änderungen zurückgenommen, 5 schon wie vor dem Lauf, 2 durch eine Korrektur "
            "ersetzt.\n");
  EXPECT_EQ(dbf_test::ReadFileBytes(table.Path()), afterUndo);
}

// Two runs into one log, A -> B and then B -> A: every record holds what it held before the
// first, and neither undo writes a record (other programs would see each go A -> B -> A).
// Guards U4 (app/run/README.md).
TEST(CliUndoAfterRunTest, ALogOfAToBThenBToAIsUndoneWithoutAWrite) {
  const RunTableFile table(dbf_test::PathTable({R"(C:\A\1)", R"(X:\2)", R"(C:\A\3)"}));
  const dbf_test::TempDir logDir;
  const std::string log = logDir.File("umzug.csv");
  ASSERT_EQ(RunProgram(RunArguments(table.Directory(), R"(C:\A)", R"(C:\B)", log)).exitCode, 0);
  ASSERT_EQ(RunProgram(RunArguments(table.Directory(), R"(C:\B)", R"(C:\A)", log)).exitCode, 0);
  const std::string afterRuns = dbf_test::ReadFileBytes(table.Path());
  for (int undo = 1; undo <= 2; ++undo) {
    SCOPED_TRACE("undo " + std::to_string(undo));
    const ProgramResult result = RunProgram({"--rueckgaengig", log});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "0 von 4 Änderungen zurückgenommen, 4 schon wie vor dem Lauf.\n");
    EXPECT_EQ(dbf_test::ReadFileBytes(table.Path()), afterRuns);
  }
  ExpectOnlyPathsChanged(table, Paths(3));
}

#ifndef _WIN32  // a symbolic link to a directory, as Linux makes one
// Two runs on one table, through its directory and through a symlink to it: one table, whose
// records go back to their first state last line first.
// Guards U1 (app/run/README.md).
TEST(CliUndoAfterRunTest, OneTableUnderTwoNamesGoesBackToItsFirstState) {
  const RunTableFile table(dbf_test::PathTable({R"(C:\Daten\a)", R"(C:\Daten\b)", R"(X:\c)"}));
  const dbf_test::TempDir linkDir;
  const std::string link = linkDir.File("verknuepft");
  ASSERT_EQ(::symlink(table.Directory().c_str(), link.c_str()), 0);
  const dbf_test::TempDir logDir;
  const std::string log = logDir.File("umzug.csv");
  ASSERT_EQ(RunProgram(RunArguments(table.Directory(), R"(C:\Daten)", R"(E:\Mitte)", log)).exitCode,
            0);
  ASSERT_EQ(RunProgram(RunArguments(link, R"(E:\Mitte)", R"(F:\Ende)", log)).exitCode, 0);
  const std::string logged = dbf_test::ReadFileBytes(log);
  ASSERT_NE(logged.find(";geplant;" + table.Path() + ";1;"), std::string::npos) << logged;
  ASSERT_NE(logged.find(";geplant;" + link + "/vellamor.dbf;1;"), std::string::npos) << logged;

  const ProgramResult undo = RunProgram({"--rueckgaengig", log});
  EXPECT_EQ(undo.exitCode, 0) << undo.err;
  EXPECT_EQ(undo.out,
            "Tabelle " + link + "/vellamor.dbf:\n" + R"(Satz 2: F:\Ende\b -> E:\Mitte\b)" + "\n" +
                R"(Satz 1: F:\Ende\a -> E:\Mitte\a)" + "\nTabelle " + table.Path() + ":\n" +
                R"(Satz 2: E:\Mitte\b -> C:\Daten\b)" + "\n" +
                R"(Satz 1: E:\Mitte\a -> C:\Daten\a)" + "\n4 von 4 Änderungen zurückgenommen.\n");
  EXPECT_EQ(dbf_test::ReadFileBytes(table.Path()), table.BytesBefore());
}
#endif

// Half a line after a real log, as a write killed in mid-line leaves it: reported, and the
// complete lines are undone.
// Guards U1 (app/run/README.md).
TEST(CliUndoAfterRunTest, ATornLastLineIsReportedAndTheLinesBeforeItAreUndone) {
  const RunTableFile table(dbf_test::PathTable({R"(C:\Daten\a)", R"(X:\b)", R"(C:\Daten\c)"}));
  const dbf_test::TempDir logDir;
  const std::string log = logDir.File("umzug.csv");
  ASSERT_EQ(RunProgram(RunArguments(table.Directory(), R"(C:\Daten)", R"(D:\Akten)", log)).exitCode,
            0);
  std::string logged = dbf_test::ReadFileBytes(log);
  const std::size_t lastLine = logged.rfind("\r\n", logged.size() - 3) + 2;
  logged += logged.substr(lastLine, (logged.size() - lastLine) / 2);
  dbf_test::WriteFileBytes(log, logged);

  const ProgramResult undo = RunProgram({"--rueckgaengig", log});
  EXPECT_EQ(undo.exitCode, 0) << undo.err;
  EXPECT_EQ(undo.out,
            "Zeile 4 des Protokolls ist unvollständig (ein abgebrochener Schreibvorgang) und "
            "bleibt unbeachtet.\nTabelle " +
                table.Path() + ":\n" + R"(Satz 3: D:\Akten\c -> C:\Daten\c)" + "\n" +
                R"(Satz 1: D:\Akten\a -> C:\Daten\a)" + "\n2 von 2 Änderungen zurückgenommen.\n");
  EXPECT_EQ(dbf_test::ReadFileBytes(table.Path()), table.BytesBefore());
}

// --- Failures before the first write: exit 1, the message on standard error, the table as it
// was ---------------------------------------------------------------------------------------

struct FailureCase {
  // Also the suffix of the generated test's name, so it must be unique among the cases and keep to
  // characters that GoogleTest allows there.
  const char* name;
  // The log's lines (of the first version) for the table at `tablePath`, the first of them
  // taken for the whole file when it is not a change; a null result: no log file at all.
  std::optional<std::vector<std::string>> (*lines)(const std::string& tablePath);
  std::string message;  // what standard error holds, %LOG% and %TABLE% for the two paths
};
// GoogleTest finds this by argument type and prints the case's name in its messages in place of
// the object's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class CliUndoFailureTest : public testing::TestWithParam<FailureCase> {};

// Guards U1 (app/run/README.md).
TEST_P(CliUndoFailureTest, EndsWith1BeforeAnythingIsWritten) {
  const RunTableFile table(dbf_test::PathTable(kAfterRun));
  const auto lines = GetParam().lines(table.Path());
  dbf_test::TempDir logDir;
  const std::string logPath = logDir.File("protokoll.csv");
  if (lines) {
    const bool aChange = lines->front().find(';') != std::string::npos;
    dbf_test::WriteFileBytes(logPath, aChange ? LogText(*lines) : lines->front());
  }
  const ProgramResult result = RunProgram({"--rueckgaengig", logPath});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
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
        FailureCase{
            "LogMissing",
            [](const std::string&) -> std::optional<std::vector<std::string>> {
              return std::nullopt;
            },
            "vellamor: Das Protokoll %LOG% kann nicht gelesen werden: Datei oder Verzeichnis nicht "
            "vorhanden (errno 2)"},
        FailureCase{"DirectoryMissing",
                    [](const std::string&) -> std::optional<std::vector<std::string>> {
                      return std::vector<std::string>{kMissingDirectory +
                                                      std::string("/vellamor.dbf;1;a;b")};
                    },
                    "vellamor: Fehler 5020: Der Verbindungspfad \"" +
                        std::string(kMissingDirectory) + "\" ist kein vorhandenes Verzeichnis."},
        FailureCase{"TableMissing",
                    [](const std::string& t) -> std::optional<std::vector<std::string>> {
                      return std::vector<std::string>{t + ".alt;1;a;b"};
                    },
                    "vellamor: Fehler 7041: Die Tabellendatei %TABLE%.alt wurde nicht gefunden."},
        FailureCase{"OldPathTheFieldCannotHold",
                    [](const std::string& t) -> std::optional<std::vector<std::string>> {
                      return std::vector<std::string>{
                          t + R"(;4;"C:\Daten\d;""x"".pdf";"D:\Ablage\d;""x"".pdf")",
                          t + R"(;2;C:\€\b.pdf;D:\Ablage\Büro\b.pdf)"};
                    },
                    "vellamor: Datensatz 2 aus Zeile 3 des Protokolls: Das Zeichen '€' (U+20AC) "
                    "kann im Feld 'datei' nicht gespeichert werden."},
        FailureCase{"NoLogAtAll",
                    [](const std::string&) -> std::optional<std::vector<std::string>> {
                      return std::vector<std::string>{
                          "\xEF\xBB\xBF"
                          "Einkaufsliste\r\n"};
                    },
                    "vellamor: Protokoll %LOG%, Zeile 1: die Kopfzeile ist weder "
                    "Lauf;Art;Tabelle;Satz;Alt;Neu noch Tabelle;Satz;Alt;Neu."}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// --- What the undo cannot do, it names and leaves; every other line is undone, exit 3 ----------

struct WhatItCanCase {
  const char* name;
  std::string (*log)(const std::string& table);  // the whole log, for the table after the run
  std::string skipped;                           // what the undo prints first
  std::string count;                             // its last line
};
void PrintTo(const WhatItCanCase& c, std::ostream* os) { *os << c.name; }

class CliUndoDoesWhatItCanTest : public testing::TestWithParam<WhatItCanCase> {};

// Guards U1 and U6 (app/run/README.md).
TEST_P(CliUndoDoesWhatItCanTest, NamesWhatItLeavesAndUndoesTheRest) {
  const WhatItCanCase& c = GetParam();
  const RunTableFile table(dbf_test::PathTable(kAfterRun));
  dbf_test::TempDir logDir;
  const std::string log = logDir.File("protokoll.csv");
  dbf_test::WriteFileBytes(log, c.log(table.Path()));
  const ProgramResult result = RunProgram({"--rueckgaengig", log});
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.out.starts_with(c.skipped + "Tabelle " + table.Path() + ":\n")) << result.out;
  EXPECT_TRUE(result.out.ends_with("\n" + c.count + "\n")) << result.out;
  ExpectOnlyPathsChanged(table, kBeforeRun);
}

// The run's lines in this version's form, of the run with `mark`.
std::string MarkedLine(const std::string& mark, const std::string& fields) {
  return mark + ";geplant;" + fields + "\r\n";
}
const std::string kFirstRun = "20270103-091500-0a1b2c3d";
const std::string kSecondRun = "20270103-091500-0f0f0f0f";

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUndoDoesWhatItCanTest,
    testing::Values(
        WhatItCanCase{"ADamagedLine",
                      [](const std::string& t) {
                        const std::vector<std::string> run = LinesOfTheRun(t);
                        return LogText({run[0], t + ";vier;a;b", run[1]});
                      },
                      "Zeile 3 des Protokolls bleibt unbeachtet: \"vier\" ist keine Satznummer.\n",
                      "2 von 2 Änderungen zurückgenommen, 1 Zeile unbeachtet."},
        // The table was packed after the run: record 99 is gone.
        WhatItCanCase{"ARecordThatIsGone",
                      [](const std::string& t) {
                        const std::vector<std::string> run = LinesOfTheRun(t);
                        return LogText({run[0], t + ";99;a;b", run[1]});
                      },
                      "Zeile 3 des Protokolls bleibt unbeachtet: Datensatz 99 gibt es nicht "
                      "(mehr), die Tabelle hat 4 Datensätze.\n",
                      "2 von 3 Änderungen zurückgenommen, 1 Zeile unbeachtet."},
        // Two runs into one log, the first killed while it wrote a line: its fragment runs into
        // the second run's line, which is undone.
        WhatItCanCase{
            "ATornFragmentWithinTheLog",
            [](const std::string& t) {
              return kLogHeader +
                     MarkedLine(kFirstRun, t + R"(;2;C:\Daten\Büro\b.pdf;D:\Ablage\Büro\b.pdf)") +
                     kFirstRun + ";geplant;" + t + R"(;3;"C:\Daten\c;)" +
                     MarkedLine(kSecondRun,
                                t + R"(;4;"C:\Daten\d;""x"".pdf";"D:\Ablage\d;""x"".pdf")");
            },
            "Zeile 3 des Protokolls bleibt unbeachtet: sie beginnt mit dem Rest einer "
            "abgebrochenen Zeile, der unbeachtet bleibt (nach dem schließenden "
            "Anführungszeichen folgt weder \";\" noch das Zeilenende).\n",
            "2 von 2 Änderungen zurückgenommen, 1 Zeile unbeachtet."},
        // A path holding a line feed, the log's disk full while its line was written.
        WhatItCanCase{"ATornLastLineHoldingAQuotedLineBreak",
                      [](const std::string& t) {
                        return LogText(LinesOfTheRun(t)) + t + ";3;\"C:\\Daten\\x\nb\";\"D:";
                      },
                      "Zeile 4 des Protokolls bleibt unbeachtet: die letzte Zeile ist "
                      "unvollständig, und ein Anführungszeichen über einen Zeilenumbruch hinweg "
                      "wird nicht geschlossen.\n",
                      "2 von 2 Änderungen zurückgenommen, 1 Zeile unbeachtet."}),
    [](const testing::TestParamInfo<WhatItCanCase>& info) { return info.param.name; });

}  // namespace
