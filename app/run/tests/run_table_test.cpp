// The forecast and the rewrite run over fixture tables, through the data set with the program's
// own component settings; after each case the independent reader checks which bytes changed.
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
#include "system_reason_text.h"
#include "table_opener.h"

namespace {

using Paths = std::vector<std::optional<std::string>>;

struct Outcome {
  bool finished = false;
  std::string error;  // empty when nothing was raised
  RunSummary summary;
  std::vector<PathChange> saved;  // as the listener was told
};

// Calls `between` after each record (numbered from 1 in the order visited).
class RecordingListener : public RunListener {
 public:
  explicit RecordingListener(Outcome& outcome, std::function<void(int)> between = {})
      : outcome_(outcome), between_(std::move(between)) {}
  void Saved(const SavedChange& change) override { outcome_.saved.push_back(change.Decoded()); }
  void BetweenRecords(std::uint32_t /*recno*/) override {
    if (between_) between_(++records_);
  }

 private:
  Outcome& outcome_;
  std::function<void(int)> between_;
  int records_ = 0;
};

// The program's connection, table and source, opened on a fixture file.
class OpenTable {
 public:
  explicit OpenTable(const RunTableFile& file, bool open = true) {
    components_.connection->SetConnectPath(file.Directory());
    components_.connection->Connect();
    if (open) components_.table->Open();
  }
  TAdsTable& Table() { return *components_.table; }
  const StateHome& Home() const { return home_; }

  Outcome Run(const std::string& oldText, const std::string& newText,
              std::function<void(int)> between = {}, const RunOptions& options = {}) {
    Outcome outcome;
    RecordingListener listener(outcome, std::move(between));
    try {
      outcome.summary = RunPathRewrite(Table(), RunTexts{oldText, newText}, options, listener);
      outcome.finished = true;
    } catch (const Exception& e) {
      outcome.error = e.Message();
    }
    return outcome;
  }

 private:
  StateHome home_;
  TableOpener components_;
};

// Tests that make the system refuse a write or a flush.
class RunFaultTest : public testing::Test {
 protected:
  void TearDown() override { AceTestingClearFaults(); }
};

// --- The replacement rule, record by record through the file --------------------------------

struct PathCase {
  const char* name;
  std::string fieldName;
  std::vector<std::string> stored;
  std::string oldText, newText;
  Paths expected;
};

class RunReplacesTest : public testing::TestWithParam<PathCase> {};

TEST_P(RunReplacesTest, RewritesEveryRecordAndNothingElse) {
  const PathCase& c = GetParam();
  RunTableFile file(dbf_test::PathTable(c.stored, 20, c.fieldName));
  OpenTable table(file);
  const Outcome outcome = table.Run(c.oldText, c.newText);
  EXPECT_EQ(outcome.error, "");
  EXPECT_TRUE(outcome.finished);
  ExpectOnlyPathsChanged(file, c.expected);
  std::uint32_t changed = 0;
  for (std::size_t r = 0; r < c.stored.size(); ++r) changed += c.expected[r] != c.stored[r];
  EXPECT_EQ(outcome.summary.visited, c.stored.size());
  EXPECT_EQ(outcome.summary.changed, changed);
  EXPECT_EQ(outcome.saved.size(), changed);
}

const PathCase kPathCases[] = {
    {"FirstOccurrenceOnly", "datei", {R"(C:\A\A\X.PDF)"}, R"(\A)", R"(\B)", {R"(C:\B\A\X.PDF)"}},
    {"MatchAnywhere",
     "datei",
     {R"(C:\Daten2\X.PDF)", R"(X:\C:\Daten\Y)"},
     R"(C:\Daten)",
     R"(D:\Ablage)",
     {R"(D:\Ablage2\X.PDF)", R"(X:\D:\Ablage\Y)"}},
    {"CaseSensitive",
     "datei",
     {R"(C:\DATEN\A.PDF)", R"(C:\Daten\A.PDF)"},
     R"(C:\Daten)",
     R"(C:\Neu)",
     {R"(C:\DATEN\A.PDF)", R"(C:\Neu\A.PDF)"}},
    {"EmptyOldTextKeepsAll", "datei", {R"(C:\A)", R"(C:\B)"}, "", R"(D:)", {R"(C:\A)", R"(C:\B)"}},
    {"EmptyNewTextRemoves", "datei", {R"(C:\Alt\X.PDF)"}, R"(C:\Alt)", "", {R"(\X.PDF)"}},
    {"TrailingBlanksNeverMatch", "datei", {R"(C:\A.PDF)"}, "A.PDF ", "B", {R"(C:\A.PDF)"}},
    {"LongerResultPaddedAgain", "datei", {R"(C:\A\X)"}, R"(C:\A)", R"(D:\B\C)", {R"(D:\B\C\X)"}},
    {"ResultFillsTheField",
     "datei",
     {R"(C:\A\X)"},
     R"(C:\A)",
     R"(D:\123456789012345)",
     {R"(D:\123456789012345\X)"}},
    {"BlankFieldStaysBlank",
     "datei",
     {"", R"(C:\Daten\B)"},
     R"(C:\Daten)",
     R"(D:)",
     {"", R"(D:\B)"}},
    {"FieldNameInCapitals", "DATEI", {R"(C:\Daten\A)"}, R"(C:\Daten)", R"(D:)", {R"(D:\A)"}},
    {"OemCharacters",
     "datei",
     {R"(C:\Bücher\Ä.PDF)"},
     "Bücher",
     "Übersicht",
     {R"(C:\Übersicht\Ä.PDF)"}},
    // The field holds 20 bytes: the visible path and what a C program left behind its NUL.
    // The run matches and replaces in the visible path only; the rewrite pads with blanks.
    {"NulEndsTheText",
     "datei",
     {std::string("C:\\Daten\\b.pdf\0old-l", 20)},
     R"(C:\Daten)",
     R"(C:\Daten\Neu)",
     {R"(C:\Daten\Neu\b.pdf)"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunReplacesTest, testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Tables the run cannot work on ----------------------------------------------------------

struct UnusableCase {
  const char* name;
  std::vector<std::string> stored;
  std::string pathField;
  bool open;
  std::string error;  // empty: the run finishes
};

class RunOnUnusableTableTest : public testing::TestWithParam<UnusableCase> {};

TEST_P(RunOnUnusableTableTest, TouchesNothing) {
  const UnusableCase& c = GetParam();
  RunTableFile file(dbf_test::PathTable(c.stored, 20, c.pathField));
  OpenTable table(file, c.open);
  const Outcome outcome = table.Run(R"(C:\Daten)", R"(D:)");
  EXPECT_EQ(outcome.error, c.error);
  EXPECT_EQ(outcome.finished, c.error.empty());
  EXPECT_EQ(table.Table().State(), c.open ? TDataSetState::dsBrowse : TDataSetState::dsInactive);
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
}

const UnusableCase kUnusableCases[] = {
    {"EmptyTable", {}, "datei", true, ""},
    {"ClosedTable",
     {R"(C:\Daten\A)"},
     "datei",
     false,
     "vellamor: Operation bei geschlossener Datenmenge nicht ausführbar"},
    {"NoPathField",
     {R"(C:\Daten\A)"},
     "pfad",
     true,
     "vellamor: Das Feld 'datei' wurde nicht gefunden"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunOnUnusableTableTest, testing::ValuesIn(kUnusableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- How the run works ----------------------------------------------------------------------

TEST(RunTest, WorksOnTheTextStoredWhenTheRecordIsLocked) {
  RunTableFile file(dbf_test::PathTable({R"(C:\Daten\A)", R"(C:\Daten\B)"}));
  OpenTable table(file);
  WritePathAsAnotherProgram(file, 2, R"(C:\Daten\Z)");  // after the table showed it
  EXPECT_TRUE(table.Run(R"(C:\Daten)", R"(D:)").finished);
  ExpectOnlyPathsChanged(file, {R"(D:\A)", R"(D:\Z)"});
}

// Records whose path stays as it is are neither locked nor read again: the first record lock the
// run takes is that of the first record it changes.
TEST_F(RunFaultTest, LocksOnlyTheRecordsItChanges) {
  RunTableFile file(dbf_test::PathTable({"a", "b", "c"}));
  OpenTable table(file);
  AceTestingFailAfter(ACE_TESTING_LOCK, 1, EIO);  // the run's own lock, then none
  const Outcome outcome = table.Run("c", "y");
  EXPECT_EQ(AceTestingFaultsFired(ACE_TESTING_LOCK), 1u);
  EXPECT_FALSE(outcome.finished);
  EXPECT_EQ(table.Table().RecNo(), 3u);
  ExpectOnlyPathsChanged(file, {"a", "b", "c"});
}

// What a run costs the system grows with the records it changes, not with those it only reads:
// over a table four times as long with the same ten changes it takes the same locks, reads and
// writes.
TEST_F(RunFaultTest, CostsTheSystemNothingPerUnchangedRecord) {
  struct Calls {
    std::uint32_t locks, reads, writes;
  };
  const auto runOver = [](std::uint32_t records) {
    std::vector<std::string> paths(records, R"(E:\bleibt)");
    for (std::uint32_t i = 0; i < 10; ++i) paths[i * records / 10] = R"(C:\A\x)";
    RunTableFile file(dbf_test::PathTable(paths));
    OpenTable table(file);
    AceTestingClearFaults();
    EXPECT_TRUE(table.Run(R"(C:\A)", R"(D:)").finished);
    return Calls{AceTestingCallsMade(ACE_TESTING_LOCK), AceTestingCallsMade(ACE_TESTING_READ),
                 AceTestingCallsMade(ACE_TESTING_WRITE)};
  };
  const Calls small = runOver(1000);
  const Calls large = runOver(4000);
  EXPECT_EQ(small.locks, 11u) << "the run's own lock and one for each changed record";
  EXPECT_EQ(small.writes, 10u);
  EXPECT_EQ(large.locks, small.locks);
  EXPECT_EQ(large.writes, small.writes);
  EXPECT_EQ(large.reads, small.reads);
}

TEST_F(RunFaultTest, WritesNoRecordWhosePathStaysAsItWas) {
  RunTableFile file(dbf_test::PathTable({"a", "b", "c"}));
  OpenTable table(file);
  AceTestingFailAfter(ACE_TESTING_WRITE, 0, EIO);
  EXPECT_TRUE(table.Run("x", "y").finished);
  EXPECT_EQ(AceTestingFaultsFired(ACE_TESTING_WRITE), 0u) << "a write was tried";
  ExpectOnlyPathsChanged(file, {"a", "b", "c"});
}

// A control that reads the table whenever it hears of a change, as the grid counts its rows.
class CountingControl : public TDataLink {
 public:
  explicit CountingControl(TAdsTable& table) : table_(table) {
    source_.SetDataSet(&table);
    source_.AddLink(this);
  }
  ~CountingControl() override { source_.RemoveLink(this); }
  void DataEvent(TDataEvent /*event*/, const TField* /*field*/) override { table_.RecordCount(); }

 private:
  TAdsTable& table_;
  TDataSource source_;
};

// Reads refused from the second record on: the run stops there with the system's reason, and
// a control that catches up with the table on the way out is refused too, without ending the
// program; the first record stays saved and a later run completes.
TEST_F(RunFaultTest, ControlRefusedWhileCatchingUpAfterAFailedRecord) {
  RunTableFile file(dbf_test::PathTable({R"(C:\A\1)", R"(C:\A\2)", R"(C:\A\3)"}));
  OpenTable table(file);
  CountingControl control(table.Table());
  const Outcome outcome = table.Run(R"(C:\A)", R"(D:)", [](int record) {
    if (record == 1) AceTestingFailAfter(ACE_TESTING_READ, 0, EIO);
  });
  EXPECT_GE(AceTestingFaultsFired(ACE_TESTING_READ), 2u) << "the record's read and the control's";
  AceTestingClearFaults();
  EXPECT_FALSE(outcome.finished);
  EXPECT_THAT(outcome.error, testing::HasSubstr(SystemReasonText(EIO)));
  ExpectOnlyPathsChanged(file, {R"(D:\1)"});
  EXPECT_TRUE(table.Run(R"(C:\A)", R"(D:)").finished);
  ExpectOnlyPathsChanged(file, {R"(D:\1)", R"(D:\2)", R"(D:\3)"});
}

// The listener hears of every record saved with a new path, and is called between two records
// (where the window lets its paints through), not after the last.
TEST(RunTest, TellsTheListenerBetweenRecordsAndOfEverySavedChange) {
  RunTableFile file(dbf_test::PathTable({R"(C:\A\1)", R"(E:\2)", R"(C:\A\3)"}));
  OpenTable table(file);
  std::vector<int> between;
  const Outcome outcome =
      table.Run(R"(C:\A)", R"(D:)", [&](int record) { between.push_back(record); });
  ASSERT_TRUE(outcome.finished) << outcome.error;
  EXPECT_THAT(between, testing::ElementsAre(1, 2));
  ASSERT_EQ(outcome.saved.size(), 2u);
  EXPECT_EQ(outcome.saved[0].recno, 1u);
  EXPECT_EQ(outcome.saved[0].oldPath, R"(C:\A\1)");
  EXPECT_EQ(outcome.saved[0].newPath, R"(D:\1)");
  EXPECT_EQ(outcome.saved[1].recno, 3u);
}

// A completed run stands at the end of the table, so a second click changes nothing.
TEST(RunTest, SecondRunAfterACompletedOneRewritesNothing) {
  RunTableFile file(dbf_test::PathTable({R"(C:\Daten\A.PDF)", R"(C:\Daten\B.PDF)"}));
  OpenTable table(file);
  ASSERT_TRUE(table.Run(R"(C:\Daten)", R"(C:\Daten\Neu)").finished);
  EXPECT_TRUE(table.Table().Eof());
  EXPECT_EQ(table.Table().State(), TDataSetState::dsBrowse);
  EXPECT_EQ(table.Table().RecNo(), 2u);
  EXPECT_TRUE(table.Run(R"(C:\Daten)", R"(C:\Daten\Neu)").finished);
  ExpectOnlyPathsChanged(file, {R"(C:\Daten\Neu\A.PDF)", R"(C:\Daten\Neu\B.PDF)"});
}

// "fertig" only after the one flush at the end: a failing flush keeps it from showing, while
// every record was written before it.
TEST_F(RunFaultTest, FlushesOnceAtTheEndBeforeReportingFinished) {
  RunTableFile file(dbf_test::PathTable({R"(C:\Daten\A)", R"(C:\Daten\B)"}));
  OpenTable table(file);
  AceTestingFailAfter(ACE_TESTING_SYNC, 0, EIO);
  const Outcome outcome = table.Run(R"(C:\Daten)", R"(D:)");
  EXPECT_EQ(AceTestingFaultsFired(ACE_TESTING_SYNC), 1u) << "flushed more or less than once";
  EXPECT_FALSE(outcome.finished);
  EXPECT_EQ(outcome.error.rfind("vellamor: ", 0), 0u) << outcome.error;
  ExpectOnlyPathsChanged(file, {R"(D:\A)", R"(D:\B)"});
}

// --- Results the field cannot hold -----------------------------------------------------------

// The forecast finds them before anything is written: the run does not begin, the table stays
// as it was (browsing, on the record where it began, nothing locked); a run with a path that
// fits then does the whole walk.
struct RefusalCase {
  const char* name;
  std::string refusedNewText;
  std::string error;
};

class RunRefusedByTheForecastTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(RunRefusedByTheForecastTest, WritesNothing) {
  const RefusalCase& c = GetParam();
  RunTableFile file(dbf_test::PathTable({R"(C:\A\1)", R"(C:\A\123456789)", R"(C:\A\3)"}, 14));
  OpenTable table(file);
  const Outcome refused = table.Run(R"(C:\A)", c.refusedNewText);
  EXPECT_EQ(refused.error, c.error);
  EXPECT_FALSE(refused.finished);
  EXPECT_EQ(table.Table().State(), TDataSetState::dsBrowse);
  EXPECT_EQ(table.Table().RecNo(), 1u);
  EXPECT_FALSE(RecordLockHeld(file.Path(), 1));
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
  EXPECT_THAT(table.Home().Logs(), testing::IsEmpty());

  EXPECT_TRUE(table.Run(R"(C:\A)", R"(E:)").finished);
  ExpectOnlyPathsChanged(file, {R"(E:\1)", R"(E:\123456789)", R"(E:\3)"});
}

const RefusalCase kRefusalCases[] = {
    {"TooLong", R"(D:\ab)",
     "vellamor: Nichts wurde geändert: 1 Datensatz bekäme einen Pfad, den das Feld 'datei' nicht "
     "speichern kann:\n"
     "Datensatz 2: Der Text für das Feld 'datei' ist 15 Zeichen lang, das Feld fasst 14 Zeichen."},
    {"NotInTheCodePage", R"(D:\€)",
     RefusedForAll(3, "Das Zeichen '€' (U+20AC) kann im Feld 'datei' nicht gespeichert werden")},
    {"LineBreak", "D:\\ab\r\n",
     RefusedForAll(3, "Das Steuerzeichen U+000D wird nicht in das Feld 'datei' geschrieben")},
    {"TabInside", "D:\\a\tb",
     RefusedForAll(3, "Das Steuerzeichen U+0009 wird nicht in das Feld 'datei' geschrieben")},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunRefusedByTheForecastTest, testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The box names the first ten, then how many more.
TEST(RunRefusedByTheForecastTest, ListsTenRecordsThenTheRest) {
  std::vector<std::string> paths(13, R"(C:\A\X)");
  paths[0] = R"(E:\kurz)";
  RunTableFile file(dbf_test::PathTable(paths, 10));
  OpenTable table(file);
  const Outcome refused = table.Run(R"(C:\A)", R"(C:\Lang\Lang)");
  std::string expected =
      "vellamor: Nichts wurde geändert: 12 Datensätze bekämen einen Pfad, den das Feld 'datei' "
      "nicht speichern kann:";
  for (int recno = 2; recno <= 11; ++recno) {
    expected += "\nDatensatz " + std::to_string(recno) +
                ": Der Text für das Feld 'datei' ist 14 Zeichen lang, das Feld fasst 10 Zeichen.";
  }
  expected += "\nund 2 weitere.";
  EXPECT_EQ(refused.error, expected);
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
}

// Another program may store a path after the forecast: the record is checked again under its
// lock, the run stops there with that record as stored and unlocked, and a further run with a
// path that fits resumes there.
TEST(RunRefusedUnderTheLockTest, StopsAtTheRecordAndResumesThere) {
  RunTableFile file(dbf_test::PathTable({R"(C:\A\1)", R"(C:\A\2)", R"(C:\A\3)"}, 14));
  OpenTable table(file);
  const Outcome refused = table.Run(R"(C:\A)", R"(D:\ab)", [&](int record) {
    if (record == 1) WritePathAsAnotherProgram(file, 2, R"(C:\A\123456789)");
  });
  EXPECT_THAT(refused.error,
              testing::StartsWith("vellamor: Datensatz 2: Der Text für das Feld 'datei' ist 15 "
                                  "Zeichen lang, das Feld fasst 14 Zeichen.\nDer Lauf hat "
                                  "angehalten, nachdem er 1 Datensatz geändert hat; das "
                                  "Protokoll "));
  EXPECT_EQ(table.Table().State(), TDataSetState::dsBrowse);
  EXPECT_EQ(table.Table().RecNo(), 2u);
  EXPECT_FALSE(RecordLockHeld(file.Path(), 2));
  ExpectOnlyPathsChanged(file, {R"(D:\ab\1)", R"(C:\A\123456789)"});

  EXPECT_TRUE(table.Run(R"(C:\A)", R"(E:)").finished);
  ExpectOnlyPathsChanged(file, {R"(D:\ab\1)", R"(E:\123456789)", R"(E:\3)"});
}

// A failed save leaves the record as stored, so that a further run replaces exactly once.
TEST_F(RunFaultTest, FailedSaveOfItsOwnEditLeavesTheRecordAsStored) {
  RunTableFile file(dbf_test::PathTable({R"(C:\Daten\A)", R"(C:\Daten\B)", R"(C:\Daten\C)"}));
  OpenTable table(file);
  AceTestingFailAfter(ACE_TESTING_WRITE, 1, EIO);
  const Outcome failed = table.Run(R"(C:\Daten)", R"(C:\Daten\Neu)");
  EXPECT_EQ(AceTestingFaultsFired(ACE_TESTING_WRITE), 1u);
  EXPECT_FALSE(failed.finished);
  EXPECT_EQ(failed.error.rfind("vellamor: ", 0), 0u) << failed.error;
  EXPECT_EQ(table.Table().State(), TDataSetState::dsBrowse);
  EXPECT_EQ(table.Table().RecNo(), 2u);
  EXPECT_EQ(table.Table().FieldByName("datei")->AsString(), R"(C:\Daten\B)");
  EXPECT_FALSE(RecordLockHeld(file.Path(), 2));
  ExpectOnlyPathsChanged(file, {R"(C:\Daten\Neu\A)"});

  AceTestingClearFaults();
  EXPECT_TRUE(table.Run(R"(C:\Daten)", R"(C:\Daten\Neu)").finished);
  ExpectOnlyPathsChanged(file, {R"(C:\Daten\Neu\A)", R"(C:\Daten\Neu\B)", R"(C:\Daten\Neu\C)"});
}

// An edit the user had begun stays pending with its own changes and the path as it was.
TEST_F(RunFaultTest, FailedSaveOfAPendingUserEditKeepsThatEdit) {
  RunTableFile file(dbf_test::PathTable({R"(C:\Daten\A)", R"(C:\Daten\B)"}, 20));
  OpenTable table(file);
  table.Table().Edit();
  table.Table().FieldByName("NAME")->SetAsString("neu");
  AceTestingFailAfter(ACE_TESTING_WRITE, 0, EIO);
  const Outcome failed = table.Run(R"(C:\Daten)", R"(C:\Daten\Neu)");
  EXPECT_EQ(AceTestingFaultsFired(ACE_TESTING_WRITE), 1u);
  EXPECT_FALSE(failed.finished);
  EXPECT_EQ(table.Table().State(), TDataSetState::dsEdit);
  EXPECT_EQ(table.Table().FieldByName("NAME")->AsString(), "neu");
  EXPECT_EQ(table.Table().FieldByName("datei")->AsString(), R"(C:\Daten\A)");
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());

  AceTestingClearFaults();
  EXPECT_TRUE(table.Run(R"(C:\Daten)", R"(C:\Daten\Neu)").finished);
  const dbf_test::ReadTable after = dbf_test::ReadWithIndependentReader(file.Path());
  EXPECT_EQ(after.records[0].fields[0], "neu     ");
  EXPECT_EQ(after.records[0].fields[1], dbf_test::EncodeOem850(R"(C:\Daten\Neu\A      )"));
  EXPECT_EQ(after.records[1].fields[1], dbf_test::EncodeOem850(R"(C:\Daten\Neu\B      )"));
}

// A line of the log, its run's mark as WithRunsNumbered gives it.
std::string LogLine(const RunTableFile& file, std::uint32_t recno, const std::string& oldPath,
                    const std::string& newPath, const std::string& mark = "L1",
                    const std::string& kind = "geplant") {
  return mark + ";" + kind + ";" +
         dbf_test::Utf8Path(std::filesystem::absolute(dbf_test::FsPath(file.Path()))) + ";" +
         std::to_string(recno) + ";" + oldPath + ";" + newPath + "\r\n";
}

// The log's bytes, its runs numbered.
std::string LogOf(const std::string& log) { return WithRunsNumbered(dbf_test::ReadFileBytes(log)); }

// --- Late changes -----------------------------------------------------------------------------

// Another program changes records after the plan read them (here: as the run goes, between its
// records, `otherProgram` with the count of records visited so far). Before "fertig" the run
// reads its range again and changes what now holds the old text and what it has not written,
// logged first; after three such passes what still changes is named. The result is that of a
// walk record by record.
struct LateCase {
  const char* name;
  std::vector<std::string> paths;
  std::function<void(const RunTableFile& file, int visited)> otherProgram;
  Paths expected;
  std::uint32_t changed;
  std::uint32_t caughtLate;
  std::uint32_t leftAlone;
  std::vector<std::uint32_t> stillChanging;
  std::string lateLines;  // the log's lines after the plan's, %T% for the table
};
void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class RunLateChangeTest : public testing::TestWithParam<LateCase> {};

TEST_P(RunLateChangeTest, AreCaughtBeforeFertig) {
  const LateCase& c = GetParam();
  RunTableFile file(dbf_test::PathTable(c.paths));
  OpenTable table(file);
  const Outcome outcome =
      table.Run(R"(C:\Daten)", R"(D:)", [&](int visited) { c.otherProgram(file, visited); });
  ASSERT_TRUE(outcome.finished) << outcome.error;
  EXPECT_EQ(outcome.summary.changed, c.changed);
  EXPECT_EQ(outcome.summary.caughtLate, c.caughtLate);
  EXPECT_EQ(outcome.summary.leftAlone, c.leftAlone);
  EXPECT_EQ(outcome.summary.firstStillChanging, c.stillChanging);
  EXPECT_EQ(outcome.saved.size(), c.changed);
  ExpectOnlyPathsChanged(file, c.expected);
  const std::string log = LogOf(outcome.summary.logFile);
  std::string late = c.lateLines;
  for (std::size_t at; (at = late.find("%T%")) != std::string::npos;) {
    late.replace(at, 3,
                 dbf_test::Utf8Path(std::filesystem::absolute(dbf_test::FsPath(file.Path()))));
  }
  EXPECT_TRUE(log.ends_with(late)) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunLateChangeTest,
    testing::Values(
        // Record 3 gets the old text after the plan read it, as record 1 is saved.
        LateCase{"ChangedAfterThePlanReadIt",
                 {R"(C:\Daten\1)", R"(E:\2)", R"(E:\3)", R"(C:\Daten\4)"},
                 [](const RunTableFile& file, int visited) {
                   if (visited == 1) WritePathAsAnotherProgram(file, 3, R"(C:\Daten\spaet)");
                 },
                 {R"(D:\1)", std::nullopt, R"(D:\spaet)", R"(D:\4)"},
                 3,
                 1,
                 0,
                 {},
                 "L1;geplant;%T%;4;C:\\Daten\\4;D:\\4\r\nL1;geplant;%T%;3;C:\\Daten\\spaet;D:"
                 "\\spaet\r\n"},
        // Record 3 no longer holds the old text when the run locks it, then holds it again: its
        // late line corrects the planned one.
        LateCase{"LeftAloneThenChangedBack",
                 {R"(C:\Daten\1)", R"(E:\2)", R"(C:\Daten\3)", R"(C:\Daten\4)"},
                 [](const RunTableFile& file, int visited) {
                   if (visited == 1) WritePathAsAnotherProgram(file, 3, R"(E:\weg)");
                   if (visited == 3) WritePathAsAnotherProgram(file, 3, R"(C:\Daten\zurueck)");
                 },
                 {R"(D:\1)", std::nullopt, R"(D:\zurueck)", R"(D:\4)"},
                 3,
                 1,
                 0,
                 {},
                 "L1;korrigiert;%T%;3;C:\\Daten\\zurueck;D:\\zurueck\r\n"},
        // A program that gives another record the old text whenever a record is saved: three
        // passes catch one each, the record it changes during the third is named.
        LateCase{"KeptChangingByABusyProgram",
                 {R"(C:\Daten\1)", R"(E:\2)", R"(E:\3)", R"(E:\4)", R"(E:\5)", R"(E:\6)"},
                 [](const RunTableFile& file, int visited) {
                   WritePathAsAnotherProgram(file, static_cast<std::uint32_t>(visited) + 1,
                                             R"(C:\Daten\neu)");
                 },
                 {R"(D:\1)", R"(D:\neu)", R"(D:\neu)", R"(D:\neu)", R"(C:\Daten\neu)"},
                 4,
                 3,
                 0,
                 {5},
                 "L1;geplant;%T%;4;C:\\Daten\\neu;D:\\neu\r\n"}),
    [](const testing::TestParamInfo<LateCase>& info) { return info.param.name; });

// --- The forecast ------------------------------------------------------------------------------

// It lists exactly the records the run then changes, and writes nothing.
TEST(ForecastTest, ListsWhatTheRunThenChangesAndWritesNothing) {
  RunTableFile file(
      dbf_test::PathTable({R"(C:\Daten\A)", R"(E:\B)", "", R"(X:\C:\Daten)", R"(C:\Daten\E)"}));
  OpenTable table(file);
  table.Table().SetRecNo(2);
  std::vector<PathChange> forecastChanges;
  const ForecastResult forecast =
      ForecastRun(table.Table(), RunTexts{R"(C:\Daten)", R"(D:)"},
                  [&](const PathChange& change) { forecastChanges.push_back(change); });
  EXPECT_EQ(forecast.visited, 4u);
  EXPECT_EQ(forecast.changing, 2u);
  EXPECT_EQ(forecast.refused, 0u);
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
  EXPECT_EQ(table.Table().RecNo(), 2u);

  const Outcome outcome = table.Run(R"(C:\Daten)", R"(D:)");
  ASSERT_TRUE(outcome.finished) << outcome.error;
  ASSERT_EQ(outcome.saved.size(), forecastChanges.size());
  for (std::size_t i = 0; i < forecastChanges.size(); ++i) {
    EXPECT_EQ(outcome.saved[i].recno, forecastChanges[i].recno);
    EXPECT_EQ(outcome.saved[i].oldPath, forecastChanges[i].oldPath);
    EXPECT_EQ(outcome.saved[i].newPath, forecastChanges[i].newPath);
  }
  EXPECT_EQ(forecastChanges[0].recno, 4u);
  EXPECT_EQ(forecastChanges[0].newPath, R"(X:\D:)");
  EXPECT_EQ(forecastChanges[1].recno, 5u);
  ExpectOnlyPathsChanged(file, {std::nullopt, std::nullopt, std::nullopt, R"(X:\D:)", R"(D:\E)"});
}

// Many blocks of records: every record is seen once, the changes come in record order, and the
// first refusals listed are the first in the table, across the blocks.
TEST(ForecastTest, ReadsATableOfManyBlocksInRecordOrder) {
  constexpr std::uint32_t kRecords = 45000;
  constexpr std::uint32_t kRefusedEvery = 997;  // a path that becomes too long for the field
  std::vector<std::string> paths(kRecords, R"(C:\Alt\x)");
  for (std::uint32_t n = kRefusedEvery; n <= kRecords; n += kRefusedEvery) {
    paths[n - 1] = R"(C:\Alt\)" + std::string(30, 'y');
  }
  dbf_test::TableDef def = dbf_test::PathTable(paths);
  def.fields[2].width = 6;  // room for the record numbers
  RunTableFile file(def);
  OpenTable table(file);
  std::uint32_t expected = 1;
  bool inOrder = true;
  const ForecastResult forecast = ForecastRun(
      table.Table(), RunTexts{R"(C:\Alt)", R"(D:\Neu\Lang)"}, [&](const PathChange& change) {
        if (expected % kRefusedEvery == 0) ++expected;
        inOrder = inOrder && change.recno == expected++ && change.newPath == R"(D:\Neu\Lang\x)";
      });
  EXPECT_EQ(forecast.visited, kRecords);
  EXPECT_EQ(forecast.changing, kRecords);
  EXPECT_EQ(forecast.refused, kRecords / kRefusedEvery);
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(expected, kRecords + 1);
  ASSERT_EQ(forecast.firstRefusals.size(), 10u);
  for (std::uint32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(forecast.firstRefusals[i].first, (i + 1) * kRefusedEvery);
  }
}

// A pending edit is forecast from its edit buffer, a pending new row as the last record.
TEST(ForecastTest, TakesThePendingEditAsItStands) {
  RunTableFile file(dbf_test::PathTable({R"(C:\Daten\A)", R"(C:\Daten\B)"}));
  OpenTable table(file);
  table.Table().Edit();
  table.Table().FieldByName("datei")->SetAsString(R"(E:\eigen)");
  const ForecastResult edited = ForecastRun(table.Table(), RunTexts{R"(C:\Daten)", R"(D:)"});
  EXPECT_EQ(edited.visited, 2u);
  EXPECT_EQ(edited.changing, 1u);
  table.Table().Cancel();
  table.Table().Append();
  table.Table().FieldByName("datei")->SetAsString(R"(C:\Daten\Neu)");
  const ForecastResult inserted = ForecastRun(table.Table(), RunTexts{R"(C:\Daten)", R"(D:)"});
  EXPECT_EQ(inserted.visited, 1u);
  EXPECT_EQ(inserted.changing, 1u);
}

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

TEST(RunLogTest, NoChangeNoLog) {
  RunTableFile file(dbf_test::PathTable({R"(C:\Daten\A)"}));
  OpenTable table(file);
  const Outcome outcome = table.Run(R"(E:\Daten)", R"(D:)");
  ASSERT_TRUE(outcome.finished) << outcome.error;
  EXPECT_EQ(outcome.summary.logFile, "");
  EXPECT_THAT(table.Home().Logs(), testing::IsEmpty());
}

// A log file named by the caller: a new one gets its header, an existing one is appended to.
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
