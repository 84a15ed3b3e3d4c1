// The run through the command line on the window's table cases: the lines it prints, its exit
// codes, the file read by the independent reader; --probelauf leaves the file byte for byte as
// it was, takes no lock and lists exactly what the run then changes; the log's lines against
// the file; the undo after a run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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
#include "run_log_format.h"
#include "run_log_reader.h"
#include "table_opener.h"

namespace {

using Paths = std::vector<std::optional<std::string>>;

// Entry r - 1 belongs to record r, and its path ends in a backslash and that number. Rewritten and
// ChangeLines build the values they expect from the number alone, so a path added here has to keep
// the pattern.
const std::vector<std::string> kSevenPaths = {
    R"(C:\Daten\Büro\1)", R"(C:\Daten\Büro\2)", R"(C:\Daten\Büro\3)", R"(C:\Daten\Büro\4)",
    R"(C:\Daten\Büro\5)", R"(C:\Daten\Büro\6)", R"(C:\Daten\Büro\7)"};
const std::string kOld = R"(C:\Daten\Büro)";
const std::string kNew = R"(D:\Ablage\Büro)";

// Gives the vector `to` entries, entry r - 1 for record r, and fills those from `from` on; the
// ones before stay unset. Rewritten(5, 7) has seven entries: four unset, then D:\Ablage\Büro\5 to
// D:\Ablage\Büro\7. `from` starts at 1, since r - 1 is the index.
Paths Rewritten(std::uint32_t from, std::uint32_t to) {
  Paths paths(to);
  for (std::uint32_t r = from; r <= to; ++r) paths[r - 1] = kNew + "\\" + std::to_string(r);
  return paths;
}

// The lines a run prints for records from..to of kSevenPaths.
std::string ChangeLines(std::uint32_t from, std::uint32_t to) {
  std::string lines;
  for (std::uint32_t r = from; r <= to; ++r) {
    // The same shape that PrintChange gives a line, line end included, so that the result can be
    // compared with standard output as it is. For r = 6 this is "Satz 6: C:\Daten\Büro\6 ->
    // D:\Ablage\Büro\6".
    lines += "Satz " + std::to_string(r) + ": " + kOld + "\\" + std::to_string(r) + " -> " + kNew +
             "\\" + std::to_string(r) + "\n";
  }
  return lines;
}

// `more` goes behind the required options, so a case can add --ab, --probelauf or --protokoll
// without repeating the rest.
std::vector<std::string> RunArguments(const RunTableFile& file, const std::string& oldText,
                                      const std::string& newText,
                                      std::vector<std::string> more = {}) {
  std::vector<std::string> arguments = {"--verzeichnis", file.Directory(), "--alt",
                                        oldText,         "--neu",          newText};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// One character over the limit once the rest of a path follows: this text has 39 characters, and
// the "\1" kept from the old path makes 41, where the field holds 40. The count is in characters,
// the ü being one of them though it takes two bytes in UTF-8. Each rest in kSevenPaths has two
// characters, so one reason fits all seven records.
const std::string kTooLong = R"(D:\Ablage\Büro\ein\sehr\langer\Pfad\xyz)";
const std::string kTooLongReason =
    "Der Text für das Feld 'datei' ist 41 Zeichen lang, das Feld fasst 40 Zeichen";

// One table of cases serves two suites. CliRunTest compares every field; CliForecastTest takes the
// arguments, the exit code, the change lines and standard error, and leaves out `summary` and
// `paths`, which describe a finished run.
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
// Googletest finds this overload through the argument's namespace and names the case in its
// messages, where it would otherwise print the struct's bytes.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class CliRunTest : public testing::TestWithParam<RunCase> {};

// Completes the expected summary once the run is over, since the name of a log in the default
// place is not known before. A text without the mark comes back unchanged, which lets the cases
// without a log go through here too.
std::string WithLog(const std::string& text, const StateHome& home) {
  const std::size_t at = text.find("%LOG%");
  if (at == std::string::npos) return text;
  const std::vector<std::string> logs = home.Logs();
  std::string replaced = text;
  // The 5 is the length of "%LOG%". With no log, or with several, a text that no run prints is put
  // in, so that the comparison fails with a readable message and logs[0] is not read from an empty
  // list.
  return replaced.replace(at, 5, logs.size() == 1 ? logs[0] : "(kein Protokoll)");
}

TEST_P(CliRunTest, PrintsEachChangeThenTheCountAndEndsWithItsCode) {
  const RunCase& c = GetParam();
  const StateHome home;
  const RunTableFile file(dbf_test::PathTable(kSevenPaths));
  const ProgramResult result = RunProgram(RunArguments(file, c.oldText, c.newText, c.more));
  EXPECT_EQ(result.exitCode, c.exitCode);
  // The whole of standard output is compared, not a part: a line too many, a missing one or
  // another order fails the case.
  EXPECT_EQ(result.out, c.changeLines + WithLog(c.summary, home));
  EXPECT_EQ(result.err, c.err);
  ExpectOnlyPathsChanged(file, c.paths);
  // A log has to exist exactly when the summary names one. The refused cases and the one that
  // matches nothing therefore also show that no empty log is left behind.
  EXPECT_EQ(home.Logs().size(), c.summary.find("%LOG%") != std::string::npos ? 1u : 0u);
}

// The counts follow from seven records and --ab: from 5 on there are 7 - 5 + 1 = 3, from 2 on 6,
// and 8 is the first number beyond the table. A run refused for its texts ends with 2, a record
// that does not exist with 1. The strings are put together during static initialisation from kOld,
// kNew, kTooLong and kTooLongReason, so the table has to stay below them in this source.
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
  // `end` stands at the start of a line on each pass, and a line that begins otherwise, such as
  // the summary with its count, ends the loop. From two change lines followed by "2 von 2
  // Datensätzen ..." the two lines are returned. If nothing follows them, compare() at the end of
  // the text is allowed and finds no match. Output without change lines gives an empty string.
  std::size_t end = 0;
  while (out.compare(end, 5, "Satz ") == 0) end = out.find('\n', end) + 1;
  return out.substr(0, end);
}

class CliForecastTest : public testing::TestWithParam<RunCase> {};

// Runs the forecast and then the real run on the same file with the same arguments. The file is
// not set up again in between: that the forecast left it alone is what makes the two outputs
// comparable.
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
  // This and the check for logs have to stand before the second call, as the run after it changes
  // the table and may write a log.
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
  EXPECT_TRUE(home.Logs().empty());

  const ProgramResult run = RunProgram(RunArguments(file, c.oldText, c.newText, c.more));
  EXPECT_EQ(run.exitCode, forecast.exitCode);
  // Compares the two outputs with each other as well as with the expected lines. The summaries are
  // cut off first, because a forecast words its own differently.
  EXPECT_EQ(ChangeLinesOf(run.out), ChangeLinesOf(forecast.out));
}

INSTANTIATE_TEST_SUITE_P(Cases, CliForecastTest, testing::ValuesIn(kRunCases),
                         [](const testing::TestParamInfo<RunCase>& info) {
                           return info.param.name;
                         });

// A plain TEST beside the parameterised ones of the same name: googletest lists those under the
// prefix "Cases/", so the two do not collide. The closing lines are checked here because
// ChangeLinesOf drops them from the comparison above.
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
  // Held across both calls, so that the different outcome comes from what the two commands do
  // about locks and not from a change in the table's state.
  RecordLockHolder holder(file.Path(), 3);
  const ProgramResult forecast = RunProgram(RunArguments(file, kOld, kNew, {"--probelauf"}));
  EXPECT_EQ(forecast.exitCode, 0) << forecast.err;
  EXPECT_EQ(ChangeLinesOf(forecast.out), ChangeLines(1, 7));

  const ProgramResult run = RunProgram(RunArguments(file, kOld, kNew));
  EXPECT_EQ(run.exitCode, 1);
  // The listener prints a record as soon as it is saved, so records 1 and 2 are on standard output
  // when the run stops at 3. No summary follows: the exception leaves RunPathRewrite before
  // DescribeSummary has anything to describe.
  EXPECT_EQ(run.out, ChangeLines(1, 2));
  // Compared by its start alone, since the message goes on with the log's name and the advice on
  // resuming.
  EXPECT_THAT(run.err,
              testing::StartsWith("vellamor: Fehler 5035: Satz 3 der Tabelle " + file.Path() +
                                  " ist von einem anderen Programm oder Zugriff "
                                  "gesperrt.\nDer Lauf hat angehalten, nachdem er 2 "
                                  "Datensätze geändert hat; das Protokoll "));
  ExpectOnlyPathsChanged(file, Rewritten(1, 2));
}

// The stop's message names the --ab that resumes the run at the first record not done, so that
// a new text holding the old one is put in no record twice.
TEST(CliResumeTest, TheStopNamesTheRecordToResumeFrom) {
  const StateHome home;
  const RunTableFile file(dbf_test::PathTable(kSevenPaths));
  // The new text begins with the old one, so a record that was already done would match again: a
  // second pass would turn C:\Daten\Büro\Neu\1 into C:\Daten\Büro\Neu\Neu\1. With a text like kNew
  // such a repeat would go unnoticed.
  const std::string holdingTheOld = kOld + "\\Neu";
  // An optional lets the test release the lock in the middle by reset(), and in_place builds the
  // holder inside it, with no move or copy.
  std::optional<RecordLockHolder> holder(std::in_place, file.Path(), 5);
  const ProgramResult stopped = RunProgram(RunArguments(file, kOld, holdingTheOld));
  EXPECT_EQ(stopped.exitCode, 1);
  EXPECT_TRUE(stopped.err.ends_with(
      "\nFortsetzen: derselbe Aufruf mit --ab 5, dem ersten Satz, den der Lauf nicht erledigt "
      "hat.\n"))
      << stopped.err;
  // Has to come before the second run, which starts at record 5 and would otherwise meet the same
  // lock.
  holder.reset();
  const ProgramResult resumed = RunProgram(RunArguments(file, kOld, holdingTheOld, {"--ab", "5"}));
  EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
  // Records 1 to 4 come from the stopped run and 5 to 7 from the resumed one. The expected paths
  // do not tell them apart: each holds "\Neu" once.
  Paths once(kSevenPaths.size());
  for (std::size_t r = 0; r < once.size(); ++r) {
    once[r] = holdingTheOld + "\\" + std::to_string(r + 1);
  }
  ExpectOnlyPathsChanged(file, once);
}

// --- The log, and the undo after a run -------------------------------------------------------

TEST(CliRunLogTest, NamesEachChangedRecordAsTheFileHoldsItAfterwards) {
  // Starting at record 3 leaves two records out, so that a log counting its lines in place of
  // naming the records would be found out: line i, counted from 0, has to name record i + 3.
  const RunTableFile file(dbf_test::PathTable(kSevenPaths));
  const dbf_test::TempDir logDir;
  const std::string log = logDir.File("umzug.csv");
  const ProgramResult run =
      RunProgram(RunArguments(file, kOld, kNew, {"--ab", "3", "--protokoll", log}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.out.ends_with("5 von 5 Datensätzen geändert.\nProtokoll: " + log + "\n"))
      << run.out;

  // Read after the run, so that the new paths in the log are held against what stands in the file
  // and not against what the test expected to be written. The old paths are held against the
  // file's content from before.
  const dbf_test::ReadTable after = dbf_test::ReadWithIndependentReader(file.Path());
  std::vector<LoggedChange> changes;
  RunLogHandlers handlers;
  handlers.change = [&changes](const LoggedChange& c) { changes.push_back(c); };
  RunLogReader(log).ReadForward(handlers);
  // An ASSERT, not an EXPECT: the loop below would otherwise go through the wrong number of
  // changes and bury the cause under further failures.
  ASSERT_EQ(changes.size(), 5u);
  for (std::uint32_t i = 0; i < changes.size(); ++i) {
    const LoggedChange& change = changes[i];
    EXPECT_EQ(change.table, file.Path());
    EXPECT_EQ(change.recno, i + 3);
    // The log is UTF-8 and the table holds code page 850 in fields of fixed width. The log's text
    // is therefore encoded and the field's padding removed before the two are compared. Records
    // count from 1 and the vector from 0, hence recno - 1.
    EXPECT_EQ(dbf_test::EncodeOem850(change.oldPath),
              dbf_test::Trimmed(file.Before().records[change.recno - 1].fields[1]));
    EXPECT_EQ(dbf_test::EncodeOem850(change.newPath),
              dbf_test::Trimmed(after.records[change.recno - 1].fields[1]));
  }
}

// The log's place is the user's alone: --protokoll takes a new file, or a whole log of this
// version that is a regular file of the user's, writable by nobody else, and appends to it;
// anything else is refused at once, before the table is touched and without blocking (a FIFO),
// and stays as it was. An existing log folder of the default place is refused when it is a link,
// someone else's or writable by others, with what mends it.
struct LogPlaceCase {
  const char* name;
  // Makes the place in `dir` for a run over `file`; returns the --protokoll argument, empty for
  // the default place (the state home is dir), "-" when it cannot be made here.
  std::function<std::string(const dbf_test::TempDir& dir, const RunTableFile& file)> make;
  std::string refusal;  // what standard error holds, %P% for the place; empty: the run is done
};
void PrintTo(const LogPlaceCase& c, std::ostream* os) { *os << c.name; }

class CliLogPlaceTest : public testing::TestWithParam<LogPlaceCase> {};

// Lets the case make its place, notes the bytes there, runs, and then takes one of two ways:
// without an expected refusal the run must be complete and may have added to the file; with one,
// both the place and the table must be as they were.
TEST_P(CliLogPlaceTest, IsTheUsersAloneOrRefusedAtOnce) {
  const LogPlaceCase& c = GetParam();
  const RunTableFile file(dbf_test::PathTable(kSevenPaths));
  const dbf_test::TempDir dir;
  const std::string log = c.make(dir, file);
  if (log == "-") {
    GTEST_SKIP() << "the place cannot be made here (another user's file takes root; a symbolic "
                    "link on Windows takes a system that makes one)";
  }
  // The default place is a folder, so that is what a refusal names for a case that returns no
  // argument.
  const std::string place = log.empty() ? dir.File("vellamor") : log;
  std::error_code ignored;
  // The overload with an error code answers false for a place that does not exist yet, without
  // throwing. It follows symbolic links, so for a link to a log the bytes noted and compared are
  // those of the log behind it.
  const bool regular = std::filesystem::is_regular_file(place, ignored);
  // Limited to regular files: reading a FIFO that nobody writes to would block the test itself.
  const std::string before = regular ? dbf_test::ReadFileBytes(place) : "";
  std::vector<std::string> more;
  if (!log.empty()) more = {"--protokoll", log};
  const ProgramResult run =
      RunProgram(RunArguments(file, kOld, kNew, more), {LogHomeAssignment(dir.Path())});
  if (c.refusal.empty()) {
    EXPECT_EQ(run.exitCode, 0) << run.err;
    if (regular) {
      // An accepted log is appended to, so its former content must be the beginning of the new
      // one. A new file has no former content and skips this check.
      EXPECT_TRUE(dbf_test::ReadFileBytes(place).starts_with(before));
    }
    ExpectOnlyPathsChanged(file, Rewritten(1, 7));
    return;
  }
  EXPECT_EQ(run.exitCode, 1);
  // Nothing on standard output means that the refusal came before the first record was saved, as
  // each saved record prints a line.
  EXPECT_EQ(run.out, "");
  std::string refusal = c.refusal;
  // Some messages name the place twice, once as the cause and once in the command that mends it,
  // so the replacing goes on until no mark is left.
  for (std::size_t at; (at = refusal.find("%P%")) != std::string::npos;) {
    refusal.replace(at, 3, place);
  }
  EXPECT_THAT(run.err, testing::HasSubstr(refusal));
  if (regular) {
    EXPECT_EQ(dbf_test::ReadFileBytes(place), before);
  }
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
}

#ifdef _WIN32
// Adds to the rights of `path` (a file or a folder) that everyone may write it.
bool LetEveryoneWrite(const std::string& path) {
  // Merges one more entry into the existing access list, so that the rights already there remain.
  // A false result makes the calling case return "-", and the test is skipped.
  const std::wstring name = dbf_test::WideText(path);
  PACL rights = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // `rights` points into the memory of `descriptor`. That is why it is not freed on its own, and
  // why the descriptor has to live until the merged list has been made.
  if (::GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &rights, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  EXPLICIT_ACCESSW everyone{};
  everyone.grfAccessPermissions = GENERIC_WRITE;
  everyone.grfAccessMode = GRANT_ACCESS;
  // For a folder the entry then applies to the folder itself and is not handed down to what is
  // created in it.
  everyone.grfInheritance = NO_INHERITANCE;
  everyone.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  everyone.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  // An array of its own, because ptstrName is a pointer to writable text; it has to stay alive
  // until SetEntriesInAclW has read it.
  wchar_t world[] = L"EVERYONE";
  everyone.Trustee.ptstrName = world;
  PACL widened = nullptr;
  // The second call is made only when the first has produced `widened`. If the first fails, the
  // pointer is still null, which LocalFree accepts, so both ways share the same cleaning up.
  bool set = ::SetEntriesInAclW(1, &everyone, rights, &widened) == ERROR_SUCCESS &&
             ::SetNamedSecurityInfoW(const_cast<wchar_t*>(name.c_str()), SE_FILE_OBJECT,
                                     DACL_SECURITY_INFORMATION, nullptr, nullptr, widened,
                                     nullptr) == ERROR_SUCCESS;
  ::LocalFree(widened);
  ::LocalFree(descriptor);
  return set;
}
#endif

// A whole log of an earlier run in dir.
std::string EarlierLog(const dbf_test::TempDir& dir) {
  // The header and one complete line, ending in CR LF; that line end is what sets it apart from
  // the torn log among the cases below. The line names a table other than the one the test runs
  // on, so an accepted log may already hold entries for another table.
  const std::string log = dir.File("frueher.csv");
  dbf_test::WriteFileBytes(log, std::string(run_log_format::kHeader) +
                                    "20270101-000000-00000000;geplant;/t/vellamor.dbf;1;a;b\r\n");
  return log;
}

std::string Written(const dbf_test::TempDir& dir, const std::string& bytes) {
  const std::string path = dir.File("ziel.csv");
  dbf_test::WriteFileBytes(path, bytes);
  return path;
}

constexpr const char* kNotALog =
    "Zeile 1: die Kennung eines UTF-8-Textes (BOM) fehlt; das ist kein Protokoll eines Laufs; an "
    "diese Datei wird nichts angehängt";
constexpr const char* kNoRegularFile =
    "Die Protokolldatei %P% ist keine gewöhnliche Datei (ein Verzeichnis, ein Gerät oder eine "
    "Pipe); ein Protokoll wird nur in eine Datei geschrieben. Abhilfe: eine neue Datei nennen.";

// The cases common to both systems come first, then those of the system the test is built for. An
// empty refusal at the end of a case means that the place has to be accepted.
std::vector<LogPlaceCase> LogPlaceCases() {
  std::vector<LogPlaceCase> cases = {
      {"ANewFile",
       [](const dbf_test::TempDir& dir, const RunTableFile&) { return dir.File("neu.csv"); }, ""},
      {"AWholeLogOfThisVersion",
       [](const dbf_test::TempDir& dir, const RunTableFile&) { return EarlierLog(dir); }, ""},
      {"TheDefaultPlace",
       [](const dbf_test::TempDir&, const RunTableFile&) { return std::string(); }, ""},
      {"TheTableItself",
       [](const dbf_test::TempDir&, const RunTableFile& file) { return file.Path(); }, kNotALog},
      {"AText",
       [](const dbf_test::TempDir& dir, const RunTableFile&) {
         return Written(dir, "Einkaufsliste\r\nBrot\r\n");
       },
       kNotALog},
      {"ALogWithATornLastLine",
       [](const dbf_test::TempDir& dir, const RunTableFile&) {
         return Written(dir,
                        std::string(run_log_format::kHeader) + "20270101-000000-00000000;gepl");
       },
       "Zeile 2: die Zeile ist unvollständig (ein abgebrochener Schreibvorgang); an diese Datei "
       "wird nichts angehängt"},
      {"ALogOfTheFirstVersion",
       [](const dbf_test::TempDir& dir, const RunTableFile&) {
         // A well-formed log with the older header, which has no columns for the run and the kind
         // of line. Lines of the present form added below it would not fit the columns it names.
         return Written(dir,
                        std::string(run_log_format::kFirstHeader) + "/t/vellamor.dbf;1;a;b\r\n");
       },
       "stammt von einer früheren Version dieses Programms (Kopfzeile Tabelle;Satz;Alt;Neu)"},
      {"AnEmptyFile",
       [](const dbf_test::TempDir& dir, const RunTableFile&) { return Written(dir, ""); },
       "Die Protokolldatei %P% ist leer; angehängt wird nur an ein vollständiges Protokoll dieses "
       "Programms."},
      {"AFolder",
       [](const dbf_test::TempDir& dir, const RunTableFile&) {
         std::filesystem::create_directory(dbf_test::FsPath(dir.File("ordner")));
         return dir.File("ordner");
       },
       kNoRegularFile},
  };
#ifndef _WIN32  // modes, owners, links, FIFOs and devices as Linux has them
  const std::vector<LogPlaceCase> linuxOnly = {
      {"ALogWritableByOthers",
       [](const dbf_test::TempDir& dir, const RunTableFile&) {
         // The mode is set by chmod after the file is written, since the umask takes bits away
         // from the mode a file is created with. The message quotes 0666, so the mode has to be
         // exact.
         const std::string log = EarlierLog(dir);
         ::chmod(log.c_str(), 0666);
         return log;
       },
       "Die Protokolldatei %P% ist auch für andere beschreibbar (Rechte 0666); an sie wird "
       "nichts angehängt: wer sie ändern kann, bestimmt, was ein Rückgängigmachen schreibt. "
       "Abhilfe: chmod 600 %P%."},
      {"AnotherUsersLog",
       [](const dbf_test::TempDir& dir, const RunTableFile&) {
         const std::string log = EarlierLog(dir);
         // Giving a file to another user takes root's rights on Linux; without them the case
         // reports "-" and is skipped, not failed.
         if (::chown(log.c_str(), ::geteuid() + 1, ::getegid()) != 0) return std::string("-");
         return log;
       },
       "Die Protokolldatei %P% gehört einem anderen Benutzer; an sie wird nichts angehängt"},
      {"ALinkToALog",
       [](const dbf_test::TempDir& dir, const RunTableFile&) {
         // The link leads to a log that would be accepted under its own name, so the refusal can
         // come from nothing but the link.
         const std::string link = dir.File("verknuepft.csv");
         ::symlink(EarlierLog(dir).c_str(), link.c_str());
         return link;
       },
       "Die Protokolldatei %P% ist eine symbolische Verknüpfung; an sie wird nichts angehängt"},
      {"AFifo",
       [](const dbf_test::TempDir& dir, const RunTableFile&) {
         ::mkfifo(dir.File("fifo").c_str(), 0600);
         // Nobody reads from this FIFO, and a plain open for writing would wait for a reader. The
         // program has to find out what kind of file it is without getting stuck there.
         return dir.File("fifo");
       },
       kNoRegularFile},
      {"ADevice",
       [](const dbf_test::TempDir&, const RunTableFile&) { return std::string("/dev/null"); },
       kNoRegularFile},
      {"AFolderThatIsALink",
       [](const dbf_test::TempDir& dir, const RunTableFile&) {
         // The default folder's name is taken by a link to a real directory beside it. The empty
         // return value makes the run use the default place and so meet the link.
         std::filesystem::create_directory(dir.File("anderswo"));
         ::symlink(dir.File("anderswo").c_str(), dir.File("vellamor").c_str());
         return std::string();
       },
       "Das Protokollverzeichnis %P% ist eine symbolische Verknüpfung und wird nicht benutzt: wer "
       "es ändern kann, kann die Protokolle darin ersetzen, und ein Rückgängigmachen schreibt, was "
       "sie sagen. Abhilfe: das Verzeichnis entfernen; das Programm legt es beim nächsten Lauf "
       "neu an, nur für Sie lesbar."},
      {"AFolderWritableByOthers",
       [](const dbf_test::TempDir& dir, const RunTableFile&) {
         // Created first and widened by chmod afterwards, as the umask would narrow the mode given
         // at creation, and the message quotes 0777.
         std::filesystem::create_directory(dir.File("vellamor"));
         ::chmod(dir.File("vellamor").c_str(), 0777);
         return std::string();
       },
       "Das Protokollverzeichnis %P% ist auch für andere beschreibbar (Rechte 0777) und wird nicht "
       "benutzt: wer es ändern kann, kann die Protokolle darin ersetzen, und ein Rückgängigmachen "
       "schreibt, was sie sagen. Abhilfe: chmod 700 %P%."},
      {"AnotherUsersFolder",
       [](const dbf_test::TempDir& dir, const RunTableFile&) {
         // The mode is put to 0700 first, so that the foreign owner is the one thing left to
         // refuse the folder for.
         std::filesystem::create_directory(dir.File("vellamor"));
         ::chmod(dir.File("vellamor").c_str(), 0700);
         if (::chown(dir.File("vellamor").c_str(), ::geteuid() + 1, ::getegid()) != 0) {
           return std::string("-");
         }
         return std::string();
       },
       "Das Protokollverzeichnis %P% gehört einem anderen Benutzer und wird nicht benutzt"},
  };
  cases.insert(cases.end(), linuxOnly.begin(), linuxOnly.end());
#else  // rights, links and devices as Windows has them
  const std::vector<LogPlaceCase> windowsOnly = {
      {"ALogWritableByEveryone",
       [](const dbf_test::TempDir& dir, const RunTableFile&) {
         const std::string log = EarlierLog(dir);
         return LetEveryoneWrite(log) ? log : std::string("-");
       },
       "Die Protokolldatei %P% ist auch für andere Benutzer beschreibbar; an sie wird nichts "
       "angehängt: wer sie ändern kann, bestimmt, was ein Rückgängigmachen schreibt. Abhilfe: in "
       "den Eigenschaften (Sicherheit) nur Ihnen Schreibrechte lassen."},
      {"ALinkToALog",
       [](const dbf_test::TempDir& dir, const RunTableFile&) {
         const std::string link = dir.File("verknuepft.csv");
         // Wine answers that it made the link and makes none.
         ::CreateSymbolicLinkW(dbf_test::WideText(link).c_str(),
                               dbf_test::WideText(EarlierLog(dir)).c_str(), 0);
         const DWORD attributes = ::GetFileAttributesW(dbf_test::WideText(link).c_str());
         // The test for INVALID_FILE_ATTRIBUTES is needed because that value has all bits set and
         // would pass for a reparse point. GetFileAttributesW describes the link itself, not its
         // target.
         const bool made = attributes != INVALID_FILE_ATTRIBUTES &&
                           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
         return made ? link : std::string("-");
       },
       "Die Protokolldatei %P% ist eine symbolische Verknüpfung; an sie wird nichts angehängt"},
      {"ADevice", [](const dbf_test::TempDir&, const RunTableFile&) { return std::string("NUL"); },
       kNoRegularFile},
      {"AFolderWritableByEveryone",
       [](const dbf_test::TempDir& dir, const RunTableFile&) {
         std::filesystem::create_directory(dbf_test::FsPath(dir.File("vellamor")));
         return LetEveryoneWrite(dir.File("vellamor")) ? std::string() : std::string("-");
       },
       "Das Protokollverzeichnis %P% ist auch für andere Benutzer beschreibbar und wird nicht "
       "benutzt"},
  };
  cases.insert(cases.end(), windowsOnly.begin(), windowsOnly.end());
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, CliLogPlaceTest, testing::ValuesIn(LogPlaceCases()),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// A FIFO that a reader holds open is refused as well: not a byte of the log goes into it.
TEST(CliLogPlaceTest, AFifoWithAReaderGetsNothing) {
  const RunTableFile file(dbf_test::PathTable(kSevenPaths));
  const dbf_test::TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // With O_NONBLOCK, opening for reading returns at once although there is no writer yet. With
  // this end open, a writer's open would succeed, so neither a block nor an error from the system
  // stands in for the program's own check.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const ProgramResult run = RunProgram(RunArguments(file, kOld, kNew, {"--protokoll", fifo}));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, testing::HasSubstr("ist keine gewöhnliche Datei"));
  char byte;
  // With nothing in the pipe, read gives 0 when no writer has it open, or -1 when one has; both
  // pass. A single byte of the log would still be waiting here and give 1.
  EXPECT_LE(::read(reader, &byte, 1), 0) << "the log went into the pipe";
  ::close(reader);
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
}
#endif

#ifdef _WIN32
// A log named with a character that Windows allows in no file name: the run and the undo say
// which one, and nothing is written.
class CliRefusedLogNameTest : public testing::TestWithParam<const char*> {};

// Both messages are compared whole: the run says that the log cannot be created, the undo that it
// cannot be read, and the reason after that is the same text.
TEST_P(CliRefusedLogNameTest, SaysWhichCharacterWindowsRefuses) {
  const RunTableFile file(dbf_test::PathTable(kSevenPaths));
  const dbf_test::TempDir dir;
  const std::string log = dir.File(std::string("lauf") + GetParam() + "1.csv");
  const std::string why = std::string("der Name enthält das Zeichen \"") + GetParam() +
                          "\", das Windows in Dateinamen nicht zulässt.\n";
  const ProgramResult run = RunProgram(RunArguments(file, kOld, kNew, {"--protokoll", log}));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "vellamor: Das Protokoll " + log + " kann nicht angelegt werden: " + why);
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
  const ProgramResult undo = RunProgram({"--rueckgaengig", log});
  EXPECT_EQ(undo.exitCode, 1);
  EXPECT_EQ(undo.err, "vellamor: Das Protokoll " + log + " kann nicht gelesen werden: " + why);
}

// The tests are numbered because googletest allows letters, digits and underscores in a test's
// name, and none of these characters. The colon deserves its case: on NTFS "lauf:1.csv" names a
// stream of a file "lauf", so the system itself might not object.
INSTANTIATE_TEST_SUITE_P(Characters, CliRefusedLogNameTest,
                         testing::Values("|", "\"", "*", "?", "<", ">", ":"),
                         [](const auto& info) { return std::to_string(info.index); });
#endif

#ifndef _WIN32  // the folders' modes and the umask are Linux's
// The log holds the paths of a user's documents: its folder and the log are the user's alone,
// whatever the umask; a relative XDG_STATE_HOME is ignored, as the XDG rule says, rather than
// taken relative to whatever the current directory is.
TEST(CliRunLogTest, TheLogAndItsFolderAreTheUsersAlone) {
  const RunTableFile file(dbf_test::PathTable(kSevenPaths));
  const dbf_test::TempDir home;
  // With this common umask a folder made with the usual mode would come out as 0755 and a file as
  // 0644. Modes of 0700 and 0600 thus show that the program asks for them itself.
  const mode_t umaskBefore = umask(022);
  const ProgramResult run = RunProgram(RunArguments(file, kOld, kNew),
                                       {"HOME=" + home.Path(), "XDG_STATE_HOME=relativ/zustand"});
  // Restored directly after the run, ahead of the first ASSERT, which could leave the test with
  // the changed umask still in force for the tests that follow.
  umask(umaskBefore);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(std::filesystem::exists("relativ"));
  const std::filesystem::path folder = home.Path() + "/.local/state/vellamor";
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << run.out;
  const auto modeOf = [](const std::filesystem::path& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    // The mask drops the bits for the file's type. If stat fails, the zeroed struct gives mode 0,
    // which matches none of the expected values.
    return status.st_mode & 0777;
  };
  // The folders on the way are checked too: the temporary home starts without .local, so the
  // program has to create it and everything below it, not just the last folder, for the user
  // alone.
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
  // The order matters: in the case with two runs the second looks for D:\Ablage, which stands in
  // the table because the first run put it there. With seven records changed twice the log holds
  // 14 changes.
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
  // Done after the runs and before the undo, so that the record no longer holds what the log says
  // the run wrote.
  if (c.changedSince != 0) WritePathAsAnotherProgram(file, c.changedSince, R"(E:\Fremd)");
  const ProgramResult undo = RunProgram({"--rueckgaengig", log});
  EXPECT_EQ(undo.exitCode, c.exitCode) << undo.err;
  // The line end in front makes the count a whole line of its own: without it "17 von 7 ..." would
  // pass for "7 von 7 ...".
  EXPECT_TRUE(undo.out.ends_with("\n" + c.count + "\n")) << undo.out;
  if (c.changedSince == 0) {
    EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
    return;
  }
  EXPECT_NE(undo.out.find("Satz " + std::to_string(c.changedSince) +
                          ": belassen, seit dem Lauf geändert: datei enthält \"E:\\Fremd\""),
            std::string::npos)
      << undo.out;
  // One entry is set, for the record the other program changed. The other six are expected as they
  // were before the run, which is the "6 von 7 ... 1 belassen" of the case.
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
  // Runs after the indexes are written, so a record changed here leaves them behind the table. It
  // may be empty.
  std::function<void(const RunTableFile&)> prepare;
  int exitCode;
  std::string out;  // "DIR" stands for the table's directory
  std::string err;
  std::vector<std::string> options = {};  // after --index-neu DIR
};

void PrintTo(const RebuildCase& c, std::ostream* os) { *os << c.name; }

class CliRebuildTest : public testing::TestWithParam<RebuildCase> {};

// Paths whose keys show the order they stand in: Ä sorts after B in byte order, after A in the
// German one.
const std::vector<std::string> kOrderedPaths = {R"(C:\Daten\Büro\1)", R"(Z:\Ämter\2)",
                                                R"(Z:\Bau\3)", R"(C:\Daten\4)"};

// Sets up table, indexes and the case's changes in that order, calls --index-neu and compares both
// outputs whole. The indexes that were rebuilt are then judged by the independent checker, in the
// order they were first written in.
TEST_P(CliRebuildTest, BuildsWhatTheToolKeepsAndNamesTheRest) {
  const RebuildCase& c = GetParam();
  const RunTableFile file(dbf_test::PathTable(c.paths));
  for (const auto& [name, order] : c.indexes) {
    dbf_test::WriteNtxIndependently(file.Directory() + "/" + name, file.Path(), "UPPER(DATEI)",
                                    order);
  }
  if (c.prepare) c.prepare(file);
  // Puts the temporary directory, known only now, into the texts of the case table.
  const auto withDirectory = [&file](std::string text) {
    for (std::size_t at; (at = text.find("DIR")) != std::string::npos;) {
      text.replace(at, 3, file.Directory());
    }
    return text;
  };
  std::vector<std::string> arguments = {"--index-neu", file.Directory()};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const ProgramResult result = RunProgram(arguments);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  EXPECT_EQ(result.out, withDirectory(c.out));
  EXPECT_EQ(result.err, withDirectory(c.err));
  for (const auto& [name, order] : c.indexes) {
    // A case that fails has built nothing, so its index is still behind the table and would not
    // pass the checker.
    if (c.exitCode != 0) continue;
    if (name == "u.ntx") continue;  // not kept, not built
    // The first number in the verdict has to be the number of records, so a rebuilt index with a
    // missing key fails. The blank after it keeps "ok 4 " from matching "ok 40 ".
    EXPECT_THAT(dbf_test::CheckNtxIndependently(file.Directory() + "/" + name, file.Path(), order),
                testing::StartsWith("ok " + std::to_string(c.paths.size()) + " "));
  }
}

// The two OrderUnknown cases differ in the option alone. The keys of kSevenPaths are alike up to
// their last digit, and both orders place digits the same way, so the index does not show which
// one it was built in. Without a named order the command ends with 1; with a.ntx=deutsch it builds
// the index and ends with 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliRebuildTest,
    testing::Values(
        RebuildCase{"BehindAndUnique",
                    kOrderedPaths,
                    {{"a.ntx", dbf_test::NtxOrder::kBytes}, {"u.ntx", dbf_test::NtxOrder::kBytes}},
                    [](const RunTableFile& file) {
                      WritePathAsAnotherProgram(file, 2, R"(Z:\anders)");
                      std::string unique = dbf_test::ReadFileBytes(file.Directory() + "/u.ntx");
                      // With this byte set to 1 the tool reports the index as UNIQUE, leaves it
                      // alone and still ends with 0. The file keeps its length, since one byte is
                      // replaced in place.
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
            "(Bytefolge oder deutsche Folge) ist aus ihm nicht zu erkennen, und Schlüssel "
            "enthalten Zeichen, die Sortierfolgen verschieden einordnen (Umlaut, ß, Akzent).\n"},
        RebuildCase{
            "OrderUnknownWithUmlautsNamed",
            kSevenPaths,
            {{"a.ntx", dbf_test::NtxOrder::kGerman}},
            [](const RunTableFile& file) { WritePathAsAnotherProgram(file, 2, R"(C:\Büro)"); },
            0,
            "Der Index a.ntx ist neu aufgebaut (deutsche Sortierfolge).\n",
            "",
            {"--index-ordnung", "a.ntx=deutsch"}},
        RebuildCase{"NoIndex",
                    kSevenPaths,
                    {},
                    {},
                    0,
                    "Neben der Tabelle DIR" + std::string(1, dbf_test::TempDir::kSeparator) +
                        "vellamor.dbf liegt kein Clipper-Index.\n",
                    ""}),
    [](const testing::TestParamInfo<RebuildCase>& info) { return info.param.name; });

// --- One run at a time ------------------------------------------------------------------------

// While another run (here: this process) holds the table's run lock, neither a run nor an undo
// of the command line touches the table.
TEST(CliRunLockTest, ARunAndAnUndoWaitForNoOtherRunAndWriteNothing) {
  const RunTableFile file(dbf_test::PathTable(kSevenPaths));
  const dbf_test::TempDir logDir;
  const std::string log = logDir.File("umzug.csv");
  // A log with the older header, written by hand so that no run is needed first. Its one line says
  // that record 1 went from C:\Alt\1 to the path the table now holds, so the undo has something to
  // put back and the lock is what keeps it from writing.
  dbf_test::WriteFileBytes(log,
                           "\xEF\xBB\xBF"
                           "Tabelle;Satz;Alt;Neu\r\n" +
                               file.Path() + R"(;1;C:\Alt\1;C:\Daten\Büro\1)" + "\r\n");
  TableOpener other;
  other.OpenTable(file.Directory());
  // The lock is taken in this process and kept until EndRun below the loop, so both commands,
  // which run as processes of their own, meet it.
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
    // Compared by its end, which leaves room for what a command may print ahead of the refusal.
    EXPECT_TRUE(result.err.ends_with(refused)) << result.err;
  }
  other.table->EndRun();
  // Covers both commands at once: had either of them written to the table, the bytes would differ
  // here.
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
}

}  // namespace
