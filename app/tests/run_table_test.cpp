// The rewrite run over fixture tables, through the data set with the program's own component
// settings; after each case the independent reader checks which bytes changed.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "ace_testing.h"
#include "exceptions.h"
#include "field.h"
#include "path_rewrite.h"
#include "run_fixture.h"
#include "unit1_components.h"

namespace {

using Paths = std::vector<std::optional<std::string>>;

bool BusyCursorShown() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

struct Outcome {
  bool finished = false;
  std::string error;      // empty when nothing was raised
  std::string textReads;  // "N" and "O" in the order the run asked for the texts, "|" between records
  bool busyWhileReading = true;
  bool busyAtFinish = false;
  bool busyAfter = false;
};

// The program's connection, table and source, opened on a fixture file.
class OpenTable {
 public:
  explicit OpenTable(const RunTableFile& file, bool open = true) {
    components_.vella->SetConnectPath(file.Directory());
    components_.vella->Connect();
    if (open) components_.vellamor->Open();
  }
  TAdsTable& Table() { return *components_.vellamor; }

  Outcome Run(const QString& oldText, const QString& newText) {
    Outcome outcome;
    try {
      RunPathRewrite(
          Table(),
          [&] {
            outcome.textReads += 'N';
            outcome.busyWhileReading = outcome.busyWhileReading && BusyCursorShown();
            return newText;
          },
          [&] {
            outcome.textReads += 'O';
            return oldText;
          },
          [&] { outcome.textReads += '|'; },
          [&] {
            outcome.finished = true;
            outcome.busyAtFinish = BusyCursorShown();
          });
    } catch (const Exception& e) {
      outcome.error = e.Message();
    }
    outcome.busyAfter = BusyCursorShown();
    return outcome;
  }

 private:
  TForm1Components components_;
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
  QString oldText, newText;
  Paths expected;
};

class RunReplacesTest : public testing::TestWithParam<PathCase> {};

TEST_P(RunReplacesTest, RewritesEveryRecordAndNothingElse) {
  const PathCase& c = GetParam();
  RunTableFile file(PathTable(c.stored, 20, c.fieldName));
  OpenTable table(file);
  const Outcome outcome = table.Run(c.oldText, c.newText);
  EXPECT_EQ(outcome.error, "");
  EXPECT_TRUE(outcome.finished);
  ExpectOnlyPathsChanged(file, c.expected);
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
  RunTableFile file(PathTable(c.stored, 20, c.pathField));
  OpenTable table(file, c.open);
  const Outcome outcome = table.Run(R"(C:\Daten)", R"(D:)");
  EXPECT_EQ(outcome.error, c.error);
  EXPECT_EQ(outcome.finished, c.error.empty());
  EXPECT_FALSE(outcome.busyAfter);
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

TEST(RunTest, ReadsBothTextsForEveryRecordNewFirstUnderTheBusyCursor) {
  RunTableFile file(PathTable({"a", "b", "c"}));
  OpenTable table(file);
  const Outcome outcome = table.Run("x", "y");
  EXPECT_EQ(outcome.textReads, "NO|NO|NO") << "'|': between two records";
  EXPECT_TRUE(outcome.busyWhileReading);
  EXPECT_FALSE(outcome.busyAtFinish);
  EXPECT_FALSE(outcome.busyAfter);
}

TEST(RunTest, WorksOnTheTextStoredWhenTheRecordIsLocked) {
  RunTableFile file(PathTable({R"(C:\Daten\A)", R"(C:\Daten\B)"}));
  OpenTable table(file);
  WritePathAsAnotherProgram(file, 2, R"(C:\Daten\Z)");  // after the table showed it
  EXPECT_TRUE(table.Run(R"(C:\Daten)", R"(D:)").finished);
  ExpectOnlyPathsChanged(file, {R"(D:\A)", R"(D:\Z)"});
}

// A record whose path does not change is still locked and read again, but the engine writes
// nothing for it.
TEST_F(RunFaultTest, LocksEveryVisitedRecordAlsoWhenNothingChanges) {
  RunTableFile file(PathTable({"a", "b", "c"}));
  OpenTable table(file);
  AceTestingFailAfter(ACE_TESTING_LOCK, 3, EIO);  // the run's own lock, records 1 and 2
  const Outcome outcome = table.Run("", "y");
  EXPECT_EQ(AceTestingFaultsFired(ACE_TESTING_LOCK), 1u);
  EXPECT_FALSE(outcome.finished);
  EXPECT_EQ(table.Table().RecNo(), 3u);
}

TEST_F(RunFaultTest, WritesNoRecordWhosePathStaysAsItWas) {
  RunTableFile file(PathTable({"a", "b", "c"}));
  OpenTable table(file);
  AceTestingFailAfter(ACE_TESTING_WRITE, 0, EIO);
  EXPECT_TRUE(table.Run("x", "y").finished);
  EXPECT_EQ(AceTestingFaultsFired(ACE_TESTING_WRITE), 0u) << "a write was tried";
  ExpectOnlyPathsChanged(file, {"a", "b", "c"});
}

// A completed run stands at the end of the table, so a second click changes nothing.
TEST(RunTest, SecondRunAfterACompletedOneRewritesNothing) {
  RunTableFile file(PathTable({R"(C:\Daten\A.PDF)", R"(C:\Daten\B.PDF)"}));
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
  RunTableFile file(PathTable({R"(C:\Daten\A)", R"(C:\Daten\B)"}));
  OpenTable table(file);
  AceTestingFailAfter(ACE_TESTING_SYNC, 0, EIO);
  const Outcome outcome = table.Run(R"(C:\Daten)", R"(D:)");
  EXPECT_EQ(AceTestingFaultsFired(ACE_TESTING_SYNC), 1u) << "flushed more or less than once";
  EXPECT_FALSE(outcome.finished);
  EXPECT_EQ(outcome.error.rfind("vellamor: ", 0), 0u) << outcome.error;
  EXPECT_FALSE(outcome.busyAfter);
  ExpectOnlyPathsChanged(file, {R"(D:\A)", R"(D:\B)"});
}

// --- A record the run cannot save -----------------------------------------------------------

// The field refuses a path it cannot hold: the run stops at that record, left as stored and
// unlocked; a further run with a path that fits resumes there.
struct RefusalCase {
  const char* name;
  QString refusedNewText;
  std::uint32_t stoppedAt;
  std::string error;
  Paths afterRefusal, afterResume;
};

class RunRefusedPathTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(RunRefusedPathTest, StopsAtTheRecordAndResumesThere) {
  const RefusalCase& c = GetParam();
  RunTableFile file(PathTable({R"(C:\A\1)", R"(C:\A\123456789)", R"(C:\A\3)"}, 14));
  OpenTable table(file);
  const Outcome refused = table.Run(R"(C:\A)", c.refusedNewText);
  EXPECT_EQ(refused.error, c.error);
  EXPECT_FALSE(refused.finished);
  EXPECT_FALSE(refused.busyAfter);
  EXPECT_EQ(table.Table().State(), TDataSetState::dsBrowse);
  EXPECT_EQ(table.Table().RecNo(), c.stoppedAt);
  EXPECT_FALSE(RecordLockHeld(file.Path(), c.stoppedAt));
  ExpectOnlyPathsChanged(file, c.afterRefusal);

  EXPECT_TRUE(table.Run(R"(C:\A)", R"(E:)").finished);
  ExpectOnlyPathsChanged(file, c.afterResume);
}

const RefusalCase kRefusalCases[] = {
    {"TooLong",
     R"(D:\ab)",
     2,
     "vellamor: Datensatz 2: Der Text für Feld 'datei' ist 15 Bytes lang, das Feld fasst 14 Bytes",
     {R"(D:\ab\1)"},
     {R"(D:\ab\1)", R"(E:\123456789)", R"(E:\3)"}},
    {"NotInTheCodePage",
     R"(D:\€)",
     1,
     "vellamor: Datensatz 1: Das Zeichen '€' (U+20AC) kann im Feld 'datei' nicht gespeichert "
     "werden",
     {},
     {R"(E:\1)", R"(E:\123456789)", R"(E:\3)"}},
    {"LineBreak",
     "D:\\ab\r\n",
     1,
     "vellamor: Datensatz 1: Das Steuerzeichen U+000D kann im Feld 'datei' nicht gespeichert "
     "werden",
     {},
     {R"(E:\1)", R"(E:\123456789)", R"(E:\3)"}},
    {"TabInside",
     "D:\\a\tb",
     1,
     "vellamor: Datensatz 1: Das Steuerzeichen U+0009 kann im Feld 'datei' nicht gespeichert "
     "werden",
     {},
     {R"(E:\1)", R"(E:\123456789)", R"(E:\3)"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunRefusedPathTest, testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed save leaves the record as stored, so that a further run replaces exactly once.
TEST_F(RunFaultTest, FailedSaveOfItsOwnEditLeavesTheRecordAsStored) {
  RunTableFile file(PathTable({R"(C:\Daten\A)", R"(C:\Daten\B)", R"(C:\Daten\C)"}));
  OpenTable table(file);
  AceTestingFailAfter(ACE_TESTING_WRITE, 1, EIO);
  const Outcome failed = table.Run(R"(C:\Daten)", R"(C:\Daten\Neu)");
  EXPECT_EQ(AceTestingFaultsFired(ACE_TESTING_WRITE), 1u);
  EXPECT_FALSE(failed.finished);
  EXPECT_EQ(failed.error.rfind("vellamor: ", 0), 0u) << failed.error;
  EXPECT_FALSE(failed.busyAfter);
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
  RunTableFile file(PathTable({R"(C:\Daten\A)", R"(C:\Daten\B)"}, 20));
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

}  // namespace
