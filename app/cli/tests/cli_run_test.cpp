// The run through the command line on the window's table cases: the lines it prints, its exit
// codes, the file read by the independent reader; --probelauf leaves the file byte for byte as
// it was, takes no lock and lists exactly what the run then changes; the log's lines against
// the file; the undo after a run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "program_process.h"
#include "run_fixture.h"
#include "run_log_reader.h"
#include "table_opener.h"

namespace {

using Paths = std::vector<std::optional<std::string>>;

const std::vector<std::string> kSevenPaths = {
    R"(C:\Daten\Büro\1)", R"(C:\Daten\Büro\2)", R"(C:\Daten\Büro\3)", R"(C:\Daten\Büro\4)",
    R"(C:\Daten\Büro\5)", R"(C:\Daten\Büro\6)", R"(C:\Daten\Büro\7)"};
const std::string kOld = R"(C:\Daten\Büro)";
const std::string kNew = R"(D:\Ablage\Büro)";

Paths Rewritten(std::uint32_t from, std::uint32_t to) {
  Paths paths(to);
  for (std::uint32_t r = from; r <= to; ++r) paths[r - 1] = kNew + "\\" + std::to_string(r);
  return paths;
}

// The lines a run prints for records from..to of kSevenPaths.
std::string ChangeLines(std::uint32_t from, std::uint32_t to) {
  std::string lines;
  for (std::uint32_t r = from; r <= to; ++r) {
    lines += "Satz " + std::to_string(r) + ": " + kOld + "\\" + std::to_string(r) + " -> " + kNew +
             "\\" + std::to_string(r) + "\n";
  }
  return lines;
}

std::vector<std::string> RunArguments(const RunTableFile& file, const std::string& oldText,
                                      const std::string& newText,
                                      std::vector<std::string> more = {}) {
  std::vector<std::string> arguments = {"--verzeichnis", file.Directory(), "--alt",
                                        oldText,         "--neu",          newText};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

const std::string kTooLong = R"(D:\Ablage\Büro\ein\sehr\langer\Pfad\xyz)";
const std::string kTooLongReason =
    "Der Text für das Feld 'datei' ist 41 Zeichen lang, das Feld fasst 40 Zeichen";

struct RunCase {
  const char* name;
  std::string oldText;
  std::string newText;
  std::vector<std::string> more;  // --ab and the like
  int exitCode;
  std::string changeLines;  // standard output before the summary
  std::string summary;      // the summary's lines; %LOG% for the log's name
  std::string err;          // standard error
  Paths paths;              // the file after the run
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class CliRunTest : public testing::TestWithParam<RunCase> {};

std::string WithLog(const std::string& text, const StateHome& home) {
  const std::size_t at = text.find("%LOG%");
  if (at == std::string::npos) return text;
  const std::vector<std::string> logs = home.Logs();
  std::string replaced = text;
  return replaced.replace(at, 5, logs.size() == 1 ? logs[0] : "(kein Protokoll)");
}

TEST_P(CliRunTest, PrintsEachChangeThenTheCountAndEndsWithItsCode) {
  const RunCase& c = GetParam();
  const StateHome home;
  const RunTableFile file(dbf_test::PathTable(kSevenPaths));
  const ProgramResult result = RunProgram(RunArguments(file, c.oldText, c.newText, c.more));
  EXPECT_EQ(result.exitCode, c.exitCode);
  EXPECT_EQ(result.out, c.changeLines + WithLog(c.summary, home));
  EXPECT_EQ(result.err, c.err);
  ExpectOnlyPathsChanged(file, c.paths);
  EXPECT_EQ(home.Logs().size(), c.summary.find("%LOG%") != std::string::npos ? 1u : 0u);
}

const RunCase kRunCases[] = {
    RunCase{"AllRecords",
            kOld,
            kNew,
            {},
            0,
            ChangeLines(1, 7),
            "7 von 7 Datensätzen geändert.\nProtokoll: %LOG%\n",
            "",
            Rewritten(1, 7)},
    RunCase{"FromRecordFive",
            kOld,
            kNew,
            {"--ab", "5"},
            0,
            ChangeLines(5, 7),
            "3 von 3 Datensätzen geändert.\nProtokoll: %LOG%\n",
            "",
            Rewritten(5, 7)},
    RunCase{"TheLastRecordOnly",
            kOld,
            kNew,
            {"--ab", "7"},
            0,
            ChangeLines(7, 7),
            "1 von 1 Datensatz geändert.\nProtokoll: %LOG%\n",
            "",
            Rewritten(7, 7)},
    RunCase{"NothingMatches",
            R"(C:\Daten\Buero)",
            kNew,
            {"--ab", "2"},
            0,
            "",
            "0 von 6 Datensätzen geändert.\nKeine Änderung, kein Protokoll.\n",
            "",
            {}},
    RunCase{"RecordBeyondTheTable",
            kOld,
            kNew,
            {"--ab", "8"},
            1,
            "",
            "",
            "vellamor: Datensatz 8 gibt es nicht; die Tabelle hat 7 Datensätze.\n",
            {}},
    RunCase{"PathTooLongForTheField",
            kOld,
            kTooLong,
            {},
            2,
            "",
            "",
            RefusedForAll(7, kTooLongReason) + "\n",
            {}},
    RunCase{
        "TabInTheNewPath",
        kOld,
        kNew + "\t",
        {},
        2,
        "",
        "",
        RefusedForAll(7, "Das Steuerzeichen U+0009 wird nicht in das Feld 'datei' geschrieben") +
            "\n",
        {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CliRunTest, testing::ValuesIn(kRunCases),
                         [](const testing::TestParamInfo<RunCase>& info) {
                           return info.param.name;
                         });

// The "Satz" lines at the start of a run's output.
std::string ChangeLinesOf(const std::string& out) {
  std::size_t end = 0;
  while (out.compare(end, 5, "Satz ") == 0) end = out.find('\n', end) + 1;
  return out.substr(0, end);
}

class CliForecastTest : public testing::TestWithParam<RunCase> {};

TEST_P(CliForecastTest, LeavesTheFileAsItWasAndListsWhatTheRunThenChanges) {
  const RunCase& c = GetParam();
  const StateHome home;
  const RunTableFile file(dbf_test::PathTable(kSevenPaths));
  std::vector<std::string> more = c.more;
  more.push_back("--probelauf");
  const ProgramResult forecast = RunProgram(RunArguments(file, c.oldText, c.newText, more));
  EXPECT_EQ(forecast.exitCode, c.exitCode);
  EXPECT_EQ(forecast.err, c.err);
  EXPECT_EQ(ChangeLinesOf(forecast.out), c.changeLines);
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
  EXPECT_TRUE(home.Logs().empty());

  const ProgramResult run = RunProgram(RunArguments(file, c.oldText, c.newText, c.more));
  EXPECT_EQ(run.exitCode, forecast.exitCode);
  EXPECT_EQ(ChangeLinesOf(run.out), ChangeLinesOf(forecast.out));
}

INSTANTIATE_TEST_SUITE_P(Cases, CliForecastTest, testing::ValuesIn(kRunCases),
                         [](const testing::TestParamInfo<RunCase>& info) {
                           return info.param.name;
                         });

TEST(CliForecastTest, SaysWhatWouldChangeAndThatNothingWasWritten) {
  const RunTableFile file(dbf_test::PathTable(kSevenPaths));
  const ProgramResult forecast =
      RunProgram(RunArguments(file, kOld, kNew, {"--ab", "6", "--probelauf"}));
  EXPECT_EQ(forecast.exitCode, 0);
  EXPECT_EQ(forecast.out, ChangeLines(6, 7) +
                              "2 von 2 Datensätzen würden geändert werden.\n"
                              "Probelauf: nichts geschrieben, kein Protokoll.\n");
}

// Another program holds record 3 in edit: the forecast reads past it, the run stops there with
// the error box's message.
TEST(CliForecastTest, TakesNoLockWhereTheRunWaitsForOne) {
  const StateHome home;
  const RunTableFile file(dbf_test::PathTable(kSevenPaths));
  RecordLockHolder holder(file.Path(), 3);
  const ProgramResult forecast = RunProgram(RunArguments(file, kOld, kNew, {"--probelauf"}));
  EXPECT_EQ(forecast.exitCode, 0) << forecast.err;
  EXPECT_EQ(ChangeLinesOf(forecast.out), ChangeLines(1, 7));

  const ProgramResult run = RunProgram(RunArguments(file, kOld, kNew));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, ChangeLines(1, 2));
  EXPECT_THAT(run.err,
              testing::StartsWith("vellamor: Fehler 5035: Satz 3 der Tabelle " + file.Path() +
                                  " ist von einem anderen Programm oder Zugriff "
                                  "gesperrt.\nDer Lauf hat angehalten, nachdem er 2 "
                                  "Datensätze geändert hat; das Protokoll "));
  ExpectOnlyPathsChanged(file, Rewritten(1, 2));
}

// --- The log, and the undo after a run -------------------------------------------------------

TEST(CliRunLogTest, NamesEachChangedRecordAsTheFileHoldsItAfterwards) {
  const RunTableFile file(dbf_test::PathTable(kSevenPaths));
  const dbf_test::TempDir logDir;
  const std::string log = logDir.File("umzug.csv");
  const ProgramResult run =
      RunProgram(RunArguments(file, kOld, kNew, {"--ab", "3", "--protokoll", log}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.out.ends_with("5 von 5 Datensätzen geändert.\nProtokoll: " + log + "\n"))
      << run.out;

  const dbf_test::ReadTable after = dbf_test::ReadWithIndependentReader(file.Path());
  std::vector<LoggedChange> changes;
  RunLogReader(log).ReadForward([&changes](const LoggedChange& c) { changes.push_back(c); });
  ASSERT_EQ(changes.size(), 5u);
  for (std::uint32_t i = 0; i < changes.size(); ++i) {
    const LoggedChange& change = changes[i];
    EXPECT_EQ(change.table, file.Path());
    EXPECT_EQ(change.recno, i + 3);
    EXPECT_EQ(dbf_test::EncodeOem850(change.oldPath),
              dbf_test::Trimmed(file.Before().records[change.recno - 1].fields[1]));
    EXPECT_EQ(dbf_test::EncodeOem850(change.newPath),
              dbf_test::Trimmed(after.records[change.recno - 1].fields[1]));
  }
}

// --protokoll appends only to a whole log of this tool: the table itself, any other file and a log
// whose last line is torn are refused before anything is written, and stay as they were.
struct ForeignLogCase {
  const char* name;
  bool tableItself;
  std::string content;  // of the file named, when not the table
};
void PrintTo(const ForeignLogCase& c, std::ostream* os) { *os << c.name; }

class CliForeignLogTest : public testing::TestWithParam<ForeignLogCase> {};

TEST_P(CliForeignLogTest, IsRefusedAndLeftAsItWas) {
  const ForeignLogCase& c = GetParam();
  const RunTableFile file(dbf_test::PathTable(kSevenPaths));
  const dbf_test::TempDir dir;
  const std::string target = c.tableItself ? file.Path() : dir.File("ziel.csv");
  if (!c.tableItself) std::ofstream(target, std::ios::binary) << c.content;
  const std::string before = dbf_test::ReadFileBytes(target);
  const ProgramResult run = RunProgram(RunArguments(file, kOld, kNew, {"--protokoll", target}));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, testing::StartsWith("vellamor: "));
  EXPECT_THAT(run.err, testing::HasSubstr(target));
  EXPECT_EQ(dbf_test::ReadFileBytes(target), before);
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliForeignLogTest,
    testing::Values(ForeignLogCase{"TheTableItself", true, ""},
                    ForeignLogCase{"AText", false, "Einkaufsliste\r\nBrot\r\n"},
                    ForeignLogCase{
                        "ALogWithATornLastLine", false,
                        "\xEF\xBB\xBFTabelle;Satz;Alt;Neu\r\n/t/vellamor.dbf;1;C:\\a;D:"}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32  // the folders' modes and the umask are Linux's
// The log holds the paths of a user's documents: its folder and the log are the user's alone,
// whatever the umask; a relative XDG_STATE_HOME is ignored, as the XDG rule says, rather than
// taken relative to whatever the current directory is.
TEST(CliRunLogTest, TheLogAndItsFolderAreTheUsersAlone) {
  const RunTableFile file(dbf_test::PathTable(kSevenPaths));
  const dbf_test::TempDir home;
  const mode_t umaskBefore = umask(022);
  const ProgramResult run = RunProgram(RunArguments(file, kOld, kNew),
                                       {"HOME=" + home.Path(), "XDG_STATE_HOME=relativ/zustand"});
  umask(umaskBefore);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(std::filesystem::exists("relativ"));
  const std::filesystem::path folder = home.Path() + "/.local/state/vellamor";
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << run.out;
  const auto modeOf = [](const std::filesystem::path& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 0777;
  };
  for (const std::filesystem::path& made :
       {std::filesystem::path(home.Path() + "/.local"), folder.parent_path(), folder}) {
    EXPECT_EQ(modeOf(made), 0700u) << made;
  }
  int logs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
    ++logs;
  }
  EXPECT_EQ(logs, 1);
}
#endif

// Runs one after the other into one log, then the undo of that log.
struct UndoAfterRunCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> runs;  // old and new text of each
  std::uint32_t changedSince;  // a record another program changes after the runs; 0: none
  int exitCode;
  std::string count;  // the undo's last line
};
void PrintTo(const UndoAfterRunCase& c, std::ostream* os) { *os << c.name; }

class CliUndoAfterRunTest : public testing::TestWithParam<UndoAfterRunCase> {};

TEST_P(CliUndoAfterRunTest, PutsTheFileBackByteForByteSaveWhatChangedSince) {
  const UndoAfterRunCase& c = GetParam();
  const RunTableFile file(dbf_test::PathTable(kSevenPaths));
  const dbf_test::TempDir logDir;
  const std::string log = logDir.File("umzug.csv");
  for (const auto& [oldText, newText] : c.runs) {
    ASSERT_EQ(RunProgram(RunArguments(file, oldText, newText, {"--protokoll", log})).exitCode, 0);
  }
  if (c.changedSince != 0) WritePathAsAnotherProgram(file, c.changedSince, R"(E:\Fremd)");
  const ProgramResult undo = RunProgram({"--rueckgaengig", log});
  EXPECT_EQ(undo.exitCode, c.exitCode) << undo.err;
  EXPECT_TRUE(undo.out.ends_with("\n" + c.count + "\n")) << undo.out;
  if (c.changedSince == 0) {
    EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
    return;
  }
  EXPECT_NE(undo.out.find("Satz " + std::to_string(c.changedSince) +
                          ": belassen, seit dem Lauf geändert: datei enthält \"E:\\Fremd\""),
            std::string::npos)
      << undo.out;
  Paths paths(kSevenPaths.size());
  paths[c.changedSince - 1] = R"(E:\Fremd)";
  ExpectOnlyPathsChanged(file, paths);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUndoAfterRunTest,
    testing::Values(
        UndoAfterRunCase{"OneRun", {{kOld, kNew}}, 0, 0, "7 von 7 Änderungen zurückgenommen."},
        UndoAfterRunCase{"TwoRunsIntoOneLog",
                         {{kOld, kNew}, {R"(D:\Ablage)", R"(E:\Archiv)"}},
                         0,
                         0,
                         "14 von 14 Änderungen zurückgenommen."},
        UndoAfterRunCase{"ARecordChangedSinceTheRun",
                         {{kOld, kNew}},
                         4,
                         3,
                         "6 von 7 Änderungen zurückgenommen, 1 belassen."}),
    [](const testing::TestParamInfo<UndoAfterRunCase>& info) { return info.param.name; });

// --- Index files beside the table --------------------------------------------------------------

// --index-neu builds anew every index the tool keeps, names the others, and fails for one it
// keeps but cannot build.
struct RebuildCase {
  const char* name;
  std::vector<std::string> paths;
  std::vector<std::pair<std::string, dbf_test::NtxOrder>> indexes;  // UPPER(DATEI) by file
  std::function<void(const RunTableFile&)> prepare;
  int exitCode;
  std::string out;  // "DIR" stands for the table's directory
  std::string err;
};

void PrintTo(const RebuildCase& c, std::ostream* os) { *os << c.name; }

class CliRebuildTest : public testing::TestWithParam<RebuildCase> {};

// Paths whose keys show the order they stand in: Ä sorts after B in byte order, after A in the
// German one.
const std::vector<std::string> kOrderedPaths = {R"(C:\Daten\Büro\1)", R"(Z:\Ämter\2)",
                                                R"(Z:\Bau\3)", R"(C:\Daten\4)"};

TEST_P(CliRebuildTest, BuildsWhatTheToolKeepsAndNamesTheRest) {
  const RebuildCase& c = GetParam();
  const RunTableFile file(dbf_test::PathTable(c.paths));
  for (const auto& [name, order] : c.indexes) {
    dbf_test::WriteNtxIndependently(file.Directory() + "/" + name, file.Path(), "UPPER(DATEI)",
                                    order);
  }
  if (c.prepare) c.prepare(file);
  const auto withDirectory = [&file](std::string text) {
    for (std::size_t at; (at = text.find("DIR")) != std::string::npos;) {
      text.replace(at, 3, file.Directory());
    }
    return text;
  };
  const ProgramResult result = RunProgram({"--index-neu", file.Directory()});
  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  EXPECT_EQ(result.out, withDirectory(c.out));
  EXPECT_EQ(result.err, withDirectory(c.err));
  for (const auto& [name, order] : c.indexes) {
    if (c.exitCode != 0) continue;
    if (name == "u.ntx") continue;  // not kept, not built
    EXPECT_THAT(dbf_test::CheckNtxIndependently(file.Directory() + "/" + name, file.Path(), order),
                testing::StartsWith("ok " + std::to_string(c.paths.size()) + " "));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliRebuildTest,
    testing::Values(
        RebuildCase{"BehindAndUnique",
                    kOrderedPaths,
                    {{"a.ntx", dbf_test::NtxOrder::kBytes}, {"u.ntx", dbf_test::NtxOrder::kBytes}},
                    [](const RunTableFile& file) {
                      WritePathAsAnotherProgram(file, 2, R"(Z:\anders)");
                      std::string unique = dbf_test::ReadFileBytes(file.Directory() + "/u.ntx");
                      unique[278] = 1;
                      dbf_test::WriteFileBytes(file.Directory() + "/u.ntx", unique);
                    },
                    0,
                    "Der Index a.ntx ist neu aufgebaut (Bytefolge).\nDer Index u.ntx wird nicht "
                    "gepflegt: er "
                    "ist eindeutig (UNIQUE); solche Indexe pflegt das Werkzeug nicht.\n",
                    ""},
        RebuildCase{"GermanOrder",
                    kOrderedPaths,
                    {{"g.ntx", dbf_test::NtxOrder::kGerman}},
                    {},
                    0,
                    "Der Index g.ntx ist neu aufgebaut (deutsche Sortierfolge).\n",
                    ""},
        RebuildCase{
            "OrderUnknownWithUmlauts",
            kSevenPaths,
            {{"a.ntx", dbf_test::NtxOrder::kGerman}},
            [](const RunTableFile& file) { WritePathAsAnotherProgram(file, 2, R"(C:\Büro)"); },
            1,
            "",
            "vellamor: Der Index a.ntx wurde nicht neu aufgebaut: seine Sortierfolge "
            "(Bytefolge oder deutsche Folge) ist aus ihm nicht zu erkennen, und "
            "Schlüssel enthalten Umlaute oder ß, die beide verschieden einordnen.\n"},
        RebuildCase{"NoIndex",
                    kSevenPaths,
                    {},
                    {},
                    0,
                    "Neben der Tabelle DIR" + std::string(1, dbf_test::TempDir::kSeparator) +
                        "vellamor.dbf liegt kein Clipper-Index.\n",
                    ""}),
    [](const testing::TestParamInfo<RebuildCase>& info) { return info.param.name; });

// A header alone is no index the tool keeps: the forecast and the run name it with the reason,
// and, since its key names DATEI, that its program must rebuild it once records changed.
TEST(CliIndexTest, TheForecastAndTheRunNameAnIndexNotKept) {
  const RunTableFile file(dbf_test::PathTable(kSevenPaths));
  dbf_test::WriteNtxHeader(file.Directory() + "/DATEI.NTX", "UPPER(DATEI)");
  const dbf_test::TempDir logDir;
  const std::string reason = "\nDie Datei " + file.Directory() + dbf_test::TempDir::kSeparator +
                             "DATEI.NTX ist kein gültiger Clipper-Index: sie ist 1024 Bytes "
                             "groß, kleiner als Kopf und eine Seite (2048 Bytes); da sein "
                             "Schlüssel das Feld 'datei' nennt, ";
  const ProgramResult forecast = RunProgram(RunArguments(file, kOld, kNew, {"--probelauf"}));
  EXPECT_EQ(forecast.exitCode, 0) << forecast.err;
  EXPECT_TRUE(forecast.out.ends_with("kein Protokoll." + reason +
                                     "müsste ihn das Programm, dem er gehört, nach einem Lauf "
                                     "neu aufbauen.\n"))
      << forecast.out;
  const ProgramResult run =
      RunProgram(RunArguments(file, kOld, kNew, {"--protokoll", logDir.File("p.csv")}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.out.ends_with("Protokoll: " + logDir.File("p.csv") + reason +
                                "muss ihn das Programm, dem er gehört, neu aufbauen.\n"))
      << run.out;
}

// --- One run at a time ------------------------------------------------------------------------

// While another run (here: this process) holds the table's run lock, neither a run nor an undo
// of the command line touches the table.
TEST(CliRunLockTest, ARunAndAnUndoWaitForNoOtherRunAndWriteNothing) {
  const RunTableFile file(dbf_test::PathTable(kSevenPaths));
  const dbf_test::TempDir logDir;
  const std::string log = logDir.File("umzug.csv");
  dbf_test::WriteFileBytes(log,
                           "\xEF\xBB\xBF"
                           "Tabelle;Satz;Alt;Neu\r\n" +
                               file.Path() + R"(;1;C:\Alt\1;C:\Daten\Büro\1)" + "\r\n");
  TableOpener other;
  other.OpenTable(file.Directory());
  other.table->BeginRun();
#ifdef _WIN32  // Windows names no lock's holder
  const std::string refused = "vellamor: Fehler 5035: Die Tabelle " + file.Path() +
                              " ist von einem anderen Lauf oder Programm gesperrt.\n";
#else
  const std::string refused = "vellamor: Fehler 5035: Ein anderer Lauf bearbeitet die Tabelle " +
                              file.Path() + " gerade.\n";
#endif
  for (const std::vector<std::string>& arguments :
       {RunArguments(file, kOld, kNew), {"--rueckgaengig", log}}) {
    const ProgramResult result = RunProgram(arguments);
    EXPECT_EQ(result.exitCode, 1) << arguments[0];
    EXPECT_TRUE(result.err.ends_with(refused)) << result.err;
  }
  other.table->EndRun();
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
}

}  // namespace
