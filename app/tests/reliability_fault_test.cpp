// Faults of the system during "Starten" in the window, injected through the engine's file
// interface: a write, lock or flush that the system refuses at record k. The error box gives the
// system's reason behind the table's name, "fertig" does not come, the records before k stay
// saved, record k and those after it hold exactly what they held, and the file stays a valid
// table for the independent reader. Once the fault is gone, "Starten" completes the rest.
// Also a new row whose save fails and is then dropped.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include "ace_testing.h"
#include "ads_table.h"
#include "exceptions.h"
#include "field.h"
#include "reliability_support.h"
#include "system_reason_text.h"

namespace reliability {
namespace {

constexpr std::uint32_t kRecords = 6;

struct FaultCase {
  const char* name;
  UNSIGNED32 operation;
  int sysErrno;
  std::uint32_t failingRecord;  // the first record whose operation fails; 0 for the final flush
};

// Test names in ctest show the case, not its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class ReliabilityFaultTest : public testing::TestWithParam<FaultCase> {
 protected:
  void TearDown() override { AceTestingClearFaults(); }
};

TEST_P(ReliabilityFaultTest, StopsAtTheRecordWithTheSystemsReasonAndKeepsTheFileValid) {
  const FaultCase& fault = GetParam();
  const PathTableFile file(kRecords);
  Window window;
  ASSERT_TRUE(window.Check(file.Directory()).empty());

  // One write, one lock and no flush per record until the end of the run, after the run's own
  // lock at its start; the first read of a run is that of its first record.
  const UNSIGNED32 runLock = fault.operation == ACE_TESTING_LOCK ? 1 : 0;
  const UNSIGNED32 countdown = fault.failingRecord == 0 ? 0 : fault.failingRecord - 1 + runLock;
  ASSERT_EQ(AceTestingFailAfter(fault.operation, countdown, fault.sysErrno), AE_SUCCESS);
  const QString shown = OnlyBoxText(window.Start());
  EXPECT_GE(AceTestingFaultsFired(fault.operation), 1u) << "the fault did not fire";
  AceTestingClearFaults();

  EXPECT_TRUE(shown.startsWith("vellamor: ")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QString::fromStdString(SystemReasonText(fault.sysErrno))))
      << shown.toStdString();
  const std::uint32_t saved = fault.failingRecord == 0 ? kRecords : fault.failingRecord - 1;
  EXPECT_EQ(CheckPaths(file).rewritten, saved);
  EXPECT_EQ(FirstLockedRecord(file), 0u) << "a failed run left a record locked";

  EXPECT_EQ(FirstLine(OnlyBoxText(window.Start())), "fertig");
  EXPECT_EQ(CheckPaths(file).rewritten, kRecords);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReliabilityFaultTest,
    testing::Values(FaultCase{"WriteIoErrorAtFirst", ACE_TESTING_WRITE, EIO, 1},
                    FaultCase{"WriteIoErrorInTheMiddle", ACE_TESTING_WRITE, EIO, 3},
                    FaultCase{"DiskFullInTheMiddle", ACE_TESTING_WRITE, ENOSPC, 4},
                    FaultCase{"DiskFullAtLast", ACE_TESTING_WRITE, ENOSPC, kRecords},
                    FaultCase{"LockIoErrorInTheMiddle", ACE_TESTING_LOCK, EIO, 2},
                    FaultCase{"ReadIoErrorAtFirst", ACE_TESTING_READ, EIO, 1},
                    FaultCase{"FlushIoErrorAtTheEnd", ACE_TESTING_SYNC, EIO, 0},
                    FaultCase{"FlushDiskFullAtTheEnd", ACE_TESTING_SYNC, ENOSPC, 0}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A new row of the grid whose save fails (the record was appended, its content not written) and
// that the user then drops: no record the user did not save may stay in the table as a live one.
TEST(ReliabilityInsertFault, DroppedNewRowWhoseSaveFailedLeavesNoBlankRecord) {
  const PathTableFile file(3);
  Window window;
  ASSERT_TRUE(window.Check(file.Directory()).empty());
  TAdsTable& table = Table(window.Form());
  table.Append();
  table.FieldByName("DATEI")->SetAsString(R"(X:\Neu.pdf)");
  // The append writes the blank record and the count; the record's content is the third write.
  ASSERT_EQ(AceTestingFailAfter(ACE_TESTING_WRITE, 2, EIO), AE_SUCCESS);
  EXPECT_THROW(table.Post(), EDatabaseError);
  EXPECT_EQ(AceTestingFaultsFired(ACE_TESTING_WRITE), 1u);
  AceTestingClearFaults();
  table.Cancel();

  const dbf_test::ReadTable read = dbf_test::ReadWithIndependentReader(file.Path());
  int kept = 0;
  for (const dbf_test::ReadRecord& record : read.records) kept += record.Deleted() ? 0 : 1;
  EXPECT_EQ(kept, 3) << "the failed new row left a blank record in the table";
}

}  // namespace
}  // namespace reliability
