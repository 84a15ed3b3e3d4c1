// The run's log over fixture tables: its place and name, its lines before their records, long
// logs and stretches, and a log that cannot be written. Each test names the rule of
// app/run/README.md it guards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ace_testing.h"
#include "data_source.h"
#include "exceptions.h"
#include "field.h"
#include "path_run.h"
#include "run_fixture.h"
#include "run_table_session.h"
#include "system_reason_text.h"
#include "table_opener.h"

namespace {

// --- The log -----------------------------------------------------------------------------------

#ifdef _WIN32
constexpr int kNotAFolder = ENOENT;
#else
constexpr int kNotAFolder = ENOTDIR;
#endif

// vellamor-JJJJ-MM-TT_hh-mm-ss.csv (GoogleTest's regular expressions on Windows know no {n}).
bool IsTimeStampedLogName(const std::string& name) {
  const std::string shape = "vellamor-9999-99-99_99-99-99.csv";
  if (name.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool digit = name[i] >= '0' && name[i] <= '9';
    if (shape[i] == '9' ? !digit : name[i] != shape[i]) return false;
  }
  return true;
}

// Guards R4 and R14 (app/run/README.md).
TEST(RunLogTest, OneLinePerChangedRecordInANewFileOfTheDefaultPlace) {
  RunTableFile file(dbf_test::PathTable({R"(C:\Daten\A)", R"(E:\B)", R"(C:\Daten\Bü;"x")"}));
  OpenTable table(file);
  const Outcome outcome = table.Run(R"(C:\Daten)", R"(D:)");
  ASSERT_TRUE(outcome.finished) << outcome.error;
  ASSERT_THAT(table.Home().Logs(), testing::ElementsAre(outcome.summary.logFile));
  const std::string name = dbf_test::Utf8Path(dbf_test::FsPath(outcome.summary.logFile).filename());
  EXPECT_TRUE(IsTimeStampedLogName(name)) << name;
  EXPECT_EQ(LogOf(outcome.summary.logFile),
            kLogHeader + LogLine(file, 1, R"(C:\Daten\A)", R"(D:\A)") +
                LogLine(file, 3, R"("C:\Daten\Bü;""x""")", R"("D:\Bü;""x""")"));
  ExpectOnlyPathsChanged(file, {R"(D:\A)", std::nullopt, R"(D:\Bü;"x")"});
}

// Guards R2 (app/run/README.md).
TEST(RunLogTest, NoChangeNoLog) {
  RunTableFile file(dbf_test::PathTable({R"(C:\Daten\A)"}));
  OpenTable table(file);
  const Outcome outcome = table.Run(R"(E:\Daten)", R"(D:)");
  ASSERT_TRUE(outcome.finished) << outcome.error;
  EXPECT_EQ(outcome.summary.logFile, "");
  EXPECT_THAT(table.Home().Logs(), testing::IsEmpty());
}

// A log file named by the caller: a new one gets its header, an existing one is appended to.
// Guards R14 (app/run/README.md).
TEST(RunLogTest, ANamedLogIsAppendedTo) {
  RunTableFile file(dbf_test::PathTable({R"(C:\A\1)", R"(C:\A\2)"}));
  OpenTable table(file);
  dbf_test::TempDir logs;
  const RunOptions options{logs.File("lauf.csv")};
  ASSERT_TRUE(table.Run(R"(C:\A)", R"(D:)", {}, options).finished);
  table.Table().First();
  const Outcome second = table.Run(R"(D:)", R"(E:)", {}, options);
  ASSERT_TRUE(second.finished) << second.error;
  EXPECT_EQ(second.summary.logFile, options.logFile);
  EXPECT_EQ(LogOf(options.logFile), kLogHeader + LogLine(file, 1, R"(C:\A\1)", R"(D:\1)") +
                                        LogLine(file, 2, R"(C:\A\2)", R"(D:\2)") +
                                        LogLine(file, 1, R"(D:\1)", R"(E:\1)", "L2") +
                                        LogLine(file, 2, R"(D:\2)", R"(E:\2)", "L2"));
  EXPECT_THAT(table.Home().Logs(), testing::IsEmpty());
}

// A name already taken gets "-2" before ".csv"; the taken file stays as it was.
// Guards R14 (app/run/README.md).
TEST(RunLogTest, ATakenNameGetsANumber) {
  RunTableFile file(dbf_test::PathTable({R"(C:\A\1)"}));
  OpenTable table(file);
  std::filesystem::create_directories(table.Home().LogDirectory());
  // The names of this second and the next two, so that the run's second is among them.
  const std::time_t now = std::time(nullptr);
  for (std::time_t t = now; t < now + 3; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    char name[64];
    std::strftime(name, sizeof name, "/vellamor-%Y-%m-%d_%H-%M-%S.csv", &local);
    std::ofstream(table.Home().LogDirectory() + name) << "fremd";
  }
  const Outcome outcome = table.Run(R"(C:\A)", R"(D:)");
  ASSERT_TRUE(outcome.finished) << outcome.error;
  EXPECT_THAT(outcome.summary.logFile, testing::EndsWith("-2.csv"));
  EXPECT_EQ(LogOf(outcome.summary.logFile), kLogHeader + LogLine(file, 1, R"(C:\A\1)", R"(D:\1)"));
}

// A log that cannot be created stops the run before the first record is locked, with the
// system's reason in German.
// Guards R14 (app/run/README.md).
TEST(RunLogTest, ALogThatCannotBeCreatedStopsTheRunBeforeTheFirstChange) {
  RunTableFile file(dbf_test::PathTable({R"(E:\bleibt)", R"(C:\A\2)", R"(C:\A\3)"}));
  OpenTable table(file);
  dbf_test::TempDir state;
  const std::string notADirectory = state.File("datei");
  std::ofstream(notADirectory) << "kein Verzeichnis";
  const std::optional<std::string> before = SetLogHome(notADirectory);
  const Outcome outcome = table.Run(R"(C:\A)", R"(D:)");
  RestoreLogHome(before);
  EXPECT_FALSE(outcome.finished);
  EXPECT_EQ(outcome.error, "Das Protokoll im Verzeichnis " + notADirectory +
                               dbf_test::TempDir::kSeparator +
                               "vellamor kann nicht angelegt werden: " +
                               // A file where a folder is wanted: Windows finds no such path.
                               SystemReasonText(kNotAFolder));
  EXPECT_EQ(table.Table().State(), TDataSetState::dsBrowse);
  EXPECT_EQ(table.Table().RecNo(), 1u);
  EXPECT_FALSE(RecordLockHeld(file.Path(), 2));
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
}

// The log holds every planned change before the first record is written: a run that fails
// midway has changed only records its log names, and its error says how many and where the log
// is.
// Guards R4 and R12 (app/run/README.md).
TEST_F(RunFaultTest, AFailedRunHasChangedOnlyWhatItsLogNames) {
  RunTableFile file(dbf_test::PathTable({R"(C:\A\1)", R"(C:\A\2)"}));
  OpenTable table(file);
  AceTestingFailAfter(ACE_TESTING_WRITE, 1, EIO);
  const Outcome outcome = table.Run(R"(C:\A)", R"(D:)");
  EXPECT_FALSE(outcome.finished);
  ASSERT_EQ(table.Home().Logs().size(), 1u);
  EXPECT_EQ(LogOf(table.Home().Logs()[0]), kLogHeader + LogLine(file, 1, R"(C:\A\1)", R"(D:\1)") +
                                               LogLine(file, 2, R"(C:\A\2)", R"(D:\2)"));
  ExpectOnlyPathsChanged(file, {R"(D:\1)"});
  EXPECT_THAT(outcome.error,
              testing::EndsWith("\nDer Lauf hat angehalten, nachdem er 1 Datensatz geändert hat; "
                                "das Protokoll " +
                                table.Home().Logs()[0] + " nennt jeden davon"));
}

// A table of `records` records whose paths alternate between the two given (the record number
// field made wide enough).
dbf_test::TableDef AlternatingPaths(std::uint32_t records, const std::string& odd,
                                    const std::string& even, unsigned pathWidth = 40) {
  std::vector<std::string> paths;
  for (std::uint32_t recno = 1; recno <= records; ++recno) paths.push_back(recno % 2 ? odd : even);
  dbf_test::TableDef def = dbf_test::PathTable(paths, pathWidth);
  def.fields[2].width = 6;
  return def;
}

// Where two long texts first differ, with the bytes around it.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
  const std::size_t at =
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first -
      actual.begin();
  const std::size_t from = at < 80 ? 0 : at - 80;
  return "first difference at byte " + std::to_string(at) + " of " + std::to_string(actual.size()) +
         " (expected " + std::to_string(expected.size()) +
         "):\n  actual:   " + actual.substr(from, 160) +
         "\n  expected: " + expected.substr(from, 160);
}

// A run over many records: every line as a run writes it, in order, quoted fields and decoded
// characters among them. The log holds the plan, so a run stopped by a record another program
// holds has the line of that record and those after it too (which an undo finds unchanged).
struct LongLogCase {
  const char* name;
  std::uint32_t heldRecord;  // 0: none
  const char* errorStart;
};

void PrintTo(const LongLogCase& c, std::ostream* os) { *os << c.name; }

class RunLongLogTest : public testing::TestWithParam<LongLogCase> {};

// Guards R4 (app/run/README.md).
TEST_P(RunLongLogTest, HoldsTheLineOfEverySavedRecordInOrder) {
  constexpr std::uint32_t kRecords = 45000;
  const std::string kPlain = R"(C:\Alt\a)";
  const std::string kQuoted = R"(C:\Alt\ü;"x")";
  RunTableFile file(AlternatingPaths(kRecords, kPlain, kQuoted, 160));
  OpenTable table(file);
  std::optional<RecordLockHolder> other;
  const std::uint32_t held = GetParam().heldRecord;
  if (held != 0) other.emplace(file.Path(), held);
  const Outcome outcome = table.Run(R"(C:\Alt)", R"(D:)");
  EXPECT_EQ(outcome.finished, held == 0) << outcome.error;
  EXPECT_THAT(outcome.error, testing::StartsWith(GetParam().errorStart));

  std::string expected = kLogHeader;
  for (std::uint32_t recno = 1; recno <= kRecords; ++recno) {
    expected += recno % 2 ? LogLine(file, recno, kPlain, R"(D:\a)")
                          : LogLine(file, recno, R"("C:\Alt\ü;""x""")", R"("D:\ü;""x""")");
  }
  ASSERT_EQ(table.Home().Logs().size(), 1u);
  const std::string log = LogOf(table.Home().Logs()[0]);
  EXPECT_TRUE(log == expected) << FirstDifference(log, expected);
  const dbf_test::ReadTable after = dbf_test::ReadWithIndependentReader(file.Path());
  const std::uint32_t changed = held == 0 ? kRecords : held - 1;
  for (const std::uint32_t recno : {std::uint32_t{1}, changed, changed + 1}) {
    if (recno > kRecords) continue;
    const bool plain = recno % 2 != 0;
    EXPECT_EQ(dbf_test::Trimmed(after.records[recno - 1].fields[1]),
              dbf_test::EncodeOem850(recno <= changed ? (plain ? R"(D:\a)" : R"(D:\ü;"x")")
                                                      : (plain ? kPlain : kQuoted)))
        << "record " << recno;
  }
}

const LongLogCase kLongLogCases[] = {
    {"Completed", 0, ""},
    {"StoppedByARecordLock", 30001, "vellamor: Fehler 5035: "},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunLongLogTest, testing::ValuesIn(kLongLogCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Planned changes beyond what one stretch holds (some 30 megabytes of long paths, four stretches):
// each stretch is logged before its records are written, while the one before is applied. A
// record lock held in the second stretch stops the run there: the log then holds the first three
// stretches, not the fourth.
// Guards R4 (app/run/README.md).
TEST(RunStretchTest, LogsEachStretchBeforeItsRecords) {
  constexpr std::uint32_t kRecords = 60000;
  const std::string kLong = R"(C:\Alt\)" + std::string(230, 'x');
  RunTableFile file(AlternatingPaths(kRecords, kLong, kLong, 254));
  OpenTable table(file);
  constexpr std::uint32_t kHeld = 20000;
  RecordLockHolder other(file.Path(), kHeld);
  const Outcome stopped = table.Run(R"(C:\Alt)", R"(D:\Neu)");
  EXPECT_FALSE(stopped.finished);
  ASSERT_EQ(table.Home().Logs().size(), 1u);
  const std::string log = LogOf(table.Home().Logs()[0]);
  const std::string newPath = R"(D:\Neu\)" + std::string(230, 'x');
  EXPECT_NE(log.find(LogLine(file, kHeld, kLong, newPath)), std::string::npos);
  EXPECT_EQ(log.find(LogLine(file, kRecords, kLong, newPath)), std::string::npos)
      << "the fourth stretch was logged before the second was written";
  other.Release();

  table.Table().SetRecNo(kHeld);
  const Outcome resumed = table.Run(R"(C:\Alt)", R"(D:\Neu)");
  ASSERT_TRUE(resumed.finished) << resumed.error;
  EXPECT_EQ(resumed.summary.changed, kRecords - kHeld + 1);
  const dbf_test::ReadTable after = dbf_test::ReadWithIndependentReader(file.Path());
  for (const std::uint32_t recno : {1u, kHeld - 1, kHeld, kRecords}) {
    EXPECT_EQ(dbf_test::Trimmed(after.records[recno - 1].fields[1]), newPath) << recno;
  }
}

#ifndef _WIN32  // Linux's file-size limit; Windows has none
// While it lives, files of this process cannot grow beyond `bytes`: a write there fails with
// EFBIG, as on a full disk (SIGXFSZ, which would end the process, is ignored meanwhile).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : signalBefore_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &before_);
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, signalBefore_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit before_{};
  void (*signalBefore_)(int);
};

// A log that the system refuses to write (a full disk) ends the run with the log's name and the
// system's reason before any record is written, whether the refusal comes at its header or at
// its lines.
struct LogWriteFailureCase {
  const char* name;
  std::uint32_t records;
  bool earlierLog;       // the log holds an earlier run's lines; else it is new
  std::size_t roomLeft;  // in the log below the limit
};

void PrintTo(const LogWriteFailureCase& c, std::ostream* os) { *os << c.name; }

class RunLogWriteFailureTest : public testing::TestWithParam<LogWriteFailureCase> {};

// Guards R4 and R12 (app/run/README.md).
TEST_P(RunLogWriteFailureTest, IsTheRunsError) {
  const LogWriteFailureCase& c = GetParam();
  RunTableFile file(AlternatingPaths(c.records, R"(C:\A\1)", R"(C:\A\2)"));
  OpenTable table(file);
  dbf_test::TempDir logs;
  const std::string log = logs.File("voll.csv");
  std::size_t limit = c.roomLeft;
  if (c.earlierLog) {
    // A log of an earlier run, larger than the table, whose bytes the run rewrites in place,
    // below the limit.
    std::string earlier = kLogHeader;
    const std::string line =
        LogLine(file, 1, std::string(1000, 'x'), "y", "20270101-000000-00000000");
    while (earlier.size() < std::filesystem::file_size(file.Path())) earlier += line;
    std::ofstream(log, std::ios::binary) << earlier;
    limit += std::filesystem::file_size(log);
  }
  std::optional<FileSizeLimit> limited(limit);
  const Outcome outcome = table.Run(R"(C:\A)", R"(D:)", {}, RunOptions{log});
  limited.reset();
  EXPECT_FALSE(outcome.finished);
  EXPECT_THAT(outcome.error,
              testing::StartsWith("Das Protokoll " + log +
                                  " kann nicht geschrieben werden: " + SystemReasonText(EFBIG) +
                                  "\nDer Lauf hat angehalten, bevor "
                                  "er einen Datensatz geändert hat"));
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
}

const LogWriteFailureCase kLogWriteFailureCases[] = {
    {"Header", 3, false, 10},
    {"Lines", 3, true, 0},
    {"TornLine", 45000, true, 100},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunLogWriteFailureTest, testing::ValuesIn(kLogWriteFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
