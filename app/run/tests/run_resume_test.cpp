// A run stopped anywhere and resumed replaces no record twice, though its new text holds the old
// one (C:\Alt -> C:\Alt\N): after each stop the table stands at the first record the run had not
// done, at its end with the end-of-table flag set once the walk was done, and a further run from
// there (the window's next click) does the rest. The stops: a record lock another program holds,
// the log's disk full in the first stretch and in a later one, an index write refused at the end
// of a batch (the index rebuilt before the resume), a later stretch's plan refused (another
// program stored a path that the field cannot take), and a read refused anywhere after the last
// record was saved (the passes for late changes, the final reload). The files are read by the
// independent reader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ace_testing.h"
#include "path_run.h"
#include "power_cut_log.h"
#include "run_fixture.h"
#include "system_reason_text.h"
#include "table_opener.h"

namespace {

const std::string kOld = R"(C:\Alt)";
const std::string kNew = R"(C:\Alt\N)";

// Record n's path before the run; long paths for the tables of several stretches.
std::string PathBefore(std::uint32_t recno, bool longPaths) {
  return kOld + "\\" + (longPaths ? std::string(200, 'x') : "") + std::to_string(recno);
}
std::string PathAfter(std::uint32_t recno, bool longPaths) {
  return kNew + "\\" + (longPaths ? std::string(200, 'x') : "") + std::to_string(recno);
}

dbf_test::TableDef Table(std::uint32_t records, bool longPaths) {
  std::vector<std::string> paths;
  for (std::uint32_t recno = 1; recno <= records; ++recno) {
    paths.push_back(PathBefore(recno, longPaths));
  }
  dbf_test::TableDef def = dbf_test::PathTable(paths, longPaths ? 254 : 40);
  def.fields[2].width = 6;  // room for the record numbers
  return def;
}

// What a case does to the run: before it, as it goes (after each record it saves), after it.
struct Stop {
  std::function<void(std::uint32_t saved)> afterSaved;  // the count of records saved so far
  std::function<void()> beforeResume;
  std::shared_ptr<PowerCutLog> log;  // null: the system's files
};

class StopListener : public RunListener {
 public:
  explicit StopListener(const Stop& stop) : stop_(stop) {}
  void Saved(const SavedChange& /*change*/) override {
    if (stop_.afterSaved) stop_.afterSaved(++saved_);
  }

 private:
  const Stop& stop_;
  std::uint32_t saved_ = 0;
};

struct StopCase {
  const char* name;
  std::uint32_t records;
  bool longPaths;
  bool index;           // an index on UPPER(DATEI) beside the table, which the run keeps
  std::string failure;  // what the stop's message begins with
  // Sets the stop up on the table's file.
  std::function<Stop(const RunTableFile& file)> stop;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class RunResumeTest : public testing::TestWithParam<StopCase> {
 protected:
  void TearDown() override { AceTestingClearFaults(); }
};

// The records, from the first, that hold their path after the run, and whether any past them
// holds one (replaced out of order) or holds the new text twice.
struct Replaced {
  std::uint32_t leading = 0;
  bool outOfOrder = false;
};
Replaced ReplacedIn(const RunTableFile& file, std::uint32_t records, bool longPaths) {
  const dbf_test::ReadTable read = dbf_test::ReadWithIndependentReader(file.Path());
  Replaced replaced;
  bool gap = false;
  for (std::uint32_t recno = 1; recno <= records; ++recno) {
    const std::string path = dbf_test::Trimmed(read.records[recno - 1].fields[1]);
    const bool after = path == dbf_test::EncodeOem850(PathAfter(recno, longPaths));
    if (after && !gap) ++replaced.leading;
    if (after && gap) replaced.outOfOrder = true;
    gap = gap || !after;
  }
  return replaced;
}

TEST_P(RunResumeTest, StopsAtTheFirstRecordNotDoneAndTheResumeReplacesNoneTwice) {
  const StopCase& c = GetParam();
  const RunTableFile file(Table(c.records, c.longPaths));
  if (c.index) {
    dbf_test::WriteNtxIndependently(file.Directory() + "/pfad.ntx", file.Path(), "UPPER(DATEI)",
                                    dbf_test::NtxOrder::kBytes);
  }
  const StateHome home;
  TableOpener components;
  components.OpenTable(file.Directory());
  TAdsTable& table = *components.table;
  const Stop stop = c.stop(file);
  std::string message;
  {
    StopListener listener(stop);
    try {
      RunPathRewrite(table, RunTexts{kOld, kNew},
                     RunOptions{"", stop.log ? stop.log->Files() : nullptr}, listener);
      FAIL() << "the run did not stop";
    } catch (const Exception& failure) {
      message = failure.Message();
    }
  }
  AceTestingClearFaults();
  const Replaced stopped = ReplacedIn(file, c.records, c.longPaths);
  EXPECT_THAT(message, testing::StartsWith(c.failure));
  EXPECT_THAT(message, testing::HasSubstr(stopped.leading == 0
                                              ? std::string("bevor er einen Datensatz geändert hat")
                                              : "nachdem er " + std::to_string(stopped.leading) +
                                                    " Datensätze"));
  EXPECT_FALSE(stopped.outOfOrder);
  EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
  if (stopped.leading < c.records) {
    EXPECT_EQ(table.RecNo(), stopped.leading + 1);
    EXPECT_FALSE(table.Eof());
  } else {
    EXPECT_TRUE(table.Eof());
  }

  if (stop.beforeResume) stop.beforeResume();
  const Stop nothing;
  StopListener none(nothing);
  const RunSummary resumed = RunPathRewrite(table, RunTexts{kOld, kNew}, RunOptions{}, none);
  EXPECT_EQ(resumed.changed, c.records - stopped.leading);
  EXPECT_EQ(ReplacedIn(file, c.records, c.longPaths).leading, c.records);
}

constexpr std::uint32_t kSmall = 8;
constexpr std::uint32_t kBatches = 1500;  // past the first batch of the index's writes
// Three stretches of some 18,900 changes each.
constexpr std::uint32_t kStretches = 40000;
constexpr std::uint32_t kInTheThirdStretch = 39000;

const char* const kLogFull = "Das Protokoll ";

// The log's disk is full from `byte` on.
Stop LogFullAt(std::size_t byte) { return Stop{{}, {}, std::make_shared<PowerCutLog>(byte)}; }

const StopCase kStopCases[] = {
    {"ARecordLockRefused", kSmall, false, false, "vellamor: Fehler 5035: Satz 4 der Tabelle",
     [](const RunTableFile& file) {
       auto holder = std::make_shared<RecordLockHolder>(file.Path(), 4);
       return Stop{{}, [holder] { holder->Release(); }, nullptr};
     }},
    {"TheLogsDiskFullInTheFirstStretch", kSmall, false, false, kLogFull,
     [](const RunTableFile&) { return LogFullAt(200); }},
    {"TheLogsDiskFullInALaterStretch", kStretches, true, false, kLogFull,
     [](const RunTableFile&) { return LogFullAt(std::size_t{12} << 20); }},
    // The index is behind its table after the stop, and a run would be refused: the user has it
    // rebuilt (vellamor --index-neu) before the next click.
    {"AnIndexWriteRefused", kBatches, false, true, "vellamor: ",
     [](const RunTableFile& file) {
       auto writesBefore = std::make_shared<std::uint32_t>(0);
       return Stop{[writesBefore](std::uint32_t saved) {
                     if (saved == 998) *writesBefore = AceTestingCallsMade(ACE_TESTING_WRITE);
                     if (saved != 999) return;
                     const std::uint32_t perRecord =
                         AceTestingCallsMade(ACE_TESTING_WRITE) - *writesBefore;
                     AceTestingFailAfter(ACE_TESTING_WRITE, perRecord, EIO);
                   },
                   [&file] {
                     TableOpener rebuilder;
                     rebuilder.OpenTable(file.Directory());
                     ASSERT_TRUE(rebuilder.table->Indexes().Rebuild());
                   },
                   nullptr};
     }},
    {"ALaterStretchsPlanRefused", kStretches, true, false,
     "vellamor: Datensatz 39000: Der Text für das Feld 'datei' ist",
     [](const RunTableFile& file) {
       const std::string tooLong = kOld + "\\" + std::string(246, 'y');  // its result does not fit
       return Stop{[&file, tooLong](std::uint32_t saved) {
                     if (saved == 1) WritePathAsAnotherProgram(file, kInTheThirdStretch, tooLong);
                   },
                   // The user mends the record before the next click.
                   [&file] {
                     WritePathAsAnotherProgram(file, kInTheThirdStretch,
                                               PathBefore(kInTheThirdStretch, true));
                   },
                   nullptr};
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunResumeTest, testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every read after the last record was saved refused in turn: a pass for late changes, the
// final reload, the stand at the end. The walk was done: the table stands at its end, and a
// further run changes nothing.
TEST(RunResumeAfterTheWalkTest, AReadRefusedAfterTheLastRecordLeavesTheTableAtItsEnd) {
  std::uint32_t readsAfterTheWalk = 0;
  for (std::uint32_t fail = 0; fail == 0 || fail < readsAfterTheWalk; ++fail) {
    SCOPED_TRACE("the read " + std::to_string(fail) + " after the last record refused");
    const RunTableFile file(Table(kSmall, false));
    const StateHome home;
    TableOpener components;
    components.OpenTable(file.Directory());
    TAdsTable& table = *components.table;
    std::uint32_t readsBefore = 0;
    // The first pass counts the reads after the walk, the others refuse one of them.
    const bool counting = readsAfterTheWalk == 0;
    const Stop stop{[&](std::uint32_t saved) {
                      if (saved != kSmall) return;
                      readsBefore = AceTestingCallsMade(ACE_TESTING_READ);
                      if (!counting) AceTestingFailAfter(ACE_TESTING_READ, fail, EIO);
                    },
                    {},
                    nullptr};
    StopListener listener(stop);
    bool stopped = false;
    try {
      RunPathRewrite(table, RunTexts{kOld, kNew}, RunOptions{}, listener);
    } catch (const Exception& failure) {
      stopped = true;
      EXPECT_THAT(failure.Message(), testing::HasSubstr(SystemReasonText(EIO)));
    }
    if (counting) {
      readsAfterTheWalk = AceTestingCallsMade(ACE_TESTING_READ) - readsBefore;
      ASSERT_GT(readsAfterTheWalk, 0u);
    }
    AceTestingClearFaults();
    EXPECT_NE(stopped, counting);
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(ReplacedIn(file, kSmall, false).leading, kSmall);
    const Stop nothing;
    StopListener none(nothing);
    EXPECT_EQ(RunPathRewrite(table, RunTexts{kOld, kNew}, RunOptions{}, none).changed, 0u);
    EXPECT_EQ(ReplacedIn(file, kSmall, false).leading, kSmall);
  }
}

}  // namespace
