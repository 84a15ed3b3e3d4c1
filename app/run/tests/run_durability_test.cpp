// Every record a run changes is named by its log on stable storage before the record is written:
// the log's disk filling at any byte, or the table refusing a write at any record, leaves no
// changed record that the durable part of the log does not name, and the undo of that part puts
// every record back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ace_testing.h"
#include "path_run.h"
#include "power_cut_log.h"
#include "run_fixture.h"
#include "table_opener.h"
#include "undo_command.h"

namespace {

constexpr std::uint32_t kRecords = 2000;

// Every other record changes, each with its own path.
dbf_test::TableDef HalfChangingTable() {
  std::vector<std::string> paths;
  for (std::uint32_t recno = 1; recno <= kRecords; ++recno) {
    paths.push_back((recno % 2 ? R"(C:\Alt\)" : R"(E:\bleibt\)") + std::to_string(recno));
  }
  return dbf_test::PathTable(paths);
}

// At every record it saves, the record's line must already be durable.
class DurabilityWatch : public RunListener {
 public:
  DurabilityWatch(const PowerCutLog& files, std::string tableFile)
      : files_(files), tableFile_(std::move(tableFile)) {}
  void Saved(const SavedChange& change) override {
    const PathChange decoded = change.Decoded();
    // Whatever its run's mark and kind.
    const std::string line = ";" + tableFile_ + ";" + std::to_string(decoded.recno) + ";" +
                             decoded.oldPath + ";" + decoded.newPath + "\r\n";
    if (files_.Durable().find(line) == std::string::npos) notYetDurable.push_back(decoded.recno);
  }
  std::vector<std::uint32_t> notYetDurable;

 private:
  const PowerCutLog& files_;
  const std::string tableFile_;
};

// Runs over the table with the log on `files` and the table's writes failing after
// `tableWrites` (none: -1); then, as after a power cut, leaves the log with its durable bytes
// only, undoes it and expects every record as before the run.
void RunCutShortThenUndo(PowerCutLog& files, int tableWrites) {
  const RunTableFile file(HalfChangingTable());
  const StateHome home;
  const dbf_test::TempDir logs;
  const std::string log = logs.File("lauf.csv");
  {
    TableOpener components;
    components.OpenTable(file.Directory());
    DurabilityWatch watch(
        files, dbf_test::Utf8Path(std::filesystem::absolute(dbf_test::FsPath(file.Path()))));
    if (tableWrites >= 0) {
      AceTestingFailAfter(ACE_TESTING_WRITE, static_cast<std::uint32_t>(tableWrites), EIO);
    }
    try {
      RunPathRewrite(*components.table, RunTexts{R"(C:\Alt)", R"(D:\Neu)"},
                     RunOptions{log, files.Files()}, watch);
    } catch (const Exception&) {
      // Cut short: what it wrote is checked below.
    }
    AceTestingClearFaults();
    EXPECT_THAT(watch.notYetDurable, testing::IsEmpty()) << "records saved before their line";
  }
  std::ofstream(log, std::ios::binary | std::ios::trunc) << files.Durable();
  if (files.Durable().empty()) {
    EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore()) << "changed, no log";
    return;
  }
  std::ostringstream out;
  EXPECT_EQ(UndoFromLog(log, {}, out), 0) << out.str();
  const dbf_test::ReadTable after = dbf_test::ReadWithIndependentReader(file.Path());
  ASSERT_EQ(after.records.size(), file.Before().records.size());
  for (std::size_t i = 0; i < after.records.size(); ++i) {
    EXPECT_EQ(after.records[i].fields, file.Before().records[i].fields) << "record " << i + 1;
  }
}

class RunDurabilityTest : public testing::Test {
 protected:
  void TearDown() override { AceTestingClearFaults(); }
  std::mt19937 random_{std::random_device{}()};
};

TEST_F(RunDurabilityTest, TheLogsDiskFullAtAnyByteLeavesNothingTheUndoCannotPutBack) {
  // The log of the whole plan: a header and a line of some 60 bytes for each changed record.
  std::uniform_int_distribution<std::size_t> byte(0, 60 * kRecords / 2);
  for (int trial = 0; trial < 10; ++trial) {
    const std::size_t failAt = byte(random_);
    SCOPED_TRACE("the disk full at byte " + std::to_string(failAt));
    PowerCutLog files(failAt);
    RunCutShortThenUndo(files, -1);
  }
}

TEST_F(RunDurabilityTest, ATableWriteRefusedAtAnyRecordLeavesNothingTheUndoCannotPutBack) {
  std::uniform_int_distribution<int> write(0, kRecords / 2);
  for (int trial = 0; trial < 10; ++trial) {
    const int writes = write(random_);
    SCOPED_TRACE("the table's writes refused after " + std::to_string(writes));
    PowerCutLog files(std::string::npos);
    RunCutShortThenUndo(files, writes);
    EXPECT_GE(files.Syncs(), 1);
  }
}

}  // namespace
