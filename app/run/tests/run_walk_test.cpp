// The rewrite run over fixture tables, through the data set with the program's own component
// settings: the rule record by record, the tables it cannot work on, the walk's locks, reads and
// writes, the refusal under a record's lock, the user's pending edit, the late changes. After each
// case the independent reader checks which bytes changed. Each test names the rule of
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

// --- The replacement rule, record by record through the file --------------------------------

struct PathCase {
  const char* name;
  std::string fieldName;
  std::vector<std::string> stored;
  std::string oldText, newText;
  Paths expected;
};

class RunReplacesTest : public testing::TestWithParam<PathCase> {};

// Guards R7 (app/run/README.md).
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

// Guards R2 (app/run/README.md).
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

// Guards R6 (app/run/README.md).
TEST(RunTest, WorksOnTheTextStoredWhenTheRecordIsLocked) {
  RunTableFile file(dbf_test::PathTable({R"(C:\Daten\A)", R"(C:\Daten\B)"}));
  OpenTable table(file);
  WritePathAsAnotherProgram(file, 2, R"(C:\Daten\Z)");  // after the table showed it
  EXPECT_TRUE(table.Run(R"(C:\Daten)", R"(D:)").finished);
  ExpectOnlyPathsChanged(file, {R"(D:\A)", R"(D:\Z)"});
}

// Records whose path stays as it is are neither locked nor read again: the first record lock the
// run takes is that of the first record it changes.
// Guards R5 (app/run/README.md).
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
// Guards R5 (app/run/README.md).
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

// Guards R7 (app/run/README.md).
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
// Guards R12 (app/run/README.md).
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
// Guards R7 (app/run/README.md).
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
// Guards R11 (app/run/README.md).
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
// Guards R11 (app/run/README.md).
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

// Another program may store a path after the forecast: the record is checked again under its
// lock, the run stops there with that record as stored and unlocked, and a further run with a
// path that fits resumes there.
// Guards R9 and R12 (app/run/README.md).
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
// Guards R12 (app/run/README.md).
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
// Guards R8 and R12 (app/run/README.md).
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

// Guards R6 and R10 (app/run/README.md).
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

}  // namespace
