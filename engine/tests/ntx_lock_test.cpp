// The index lock as other programs see it (a second process, helper_process.h): the byte
// 1,000,000,000 of the .ntx file, exclusive to change the index, shared to read it. A record's
// write waits while another program holds it for a moment and is refused, with nothing
// written, when it keeps it; a failed flush of the index is the call's failure.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "ace_testing.h"
#include "dbf_test_support.h"
#include "engine_test_util.h"
#include "helper_process.h"
#include "ntx_test_util.h"

namespace {

using dbf_test::NtxOrder;

const std::string kIndexByte = std::to_string(dbf_test::kClipperLockBase);

class IndexLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = dbf_test::WriteDbf(dir_, "vellamor.dbf", IndexedPathTable(MixedPaths(200)));
    index_ = dir_.File("pfad.ntx");
    dbf_test::WriteNtxIndependently(index_, table_, "UPPER(DATEI)", NtxOrder::kGerman);
  }

  dbf_test::TempDir dir_;
  std::string table_;
  std::string index_;
};

TEST_F(IndexLockTest, AnotherProgramKeepingTheLockStopsTheRunBeforeAnyWrite) {
  OpenIndexes open(table_);
  ASSERT_ACE(AdsCheckIndexes(open.indexes()));
  const std::string tableBefore = dbf_test::ReadFileBytes(table_);
  const std::string indexBefore = dbf_test::ReadFileBytes(index_);
  HelperProcess other({"hold-range", index_, kIndexByte, "1"});
  ASSERT_EQ("held", other.Result());
  const auto start = std::chrono::steady_clock::now();
  UNSIGNED32 failed = 0;
  EXPECT_TRUE(open.Rewrite("C:\\Daten\\Büro", "D:\\Ablage", &failed).empty());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500))
      << "gave up without waiting its turn";
  EXPECT_EQ(AE_LOCK_FAILED, failed);
  EXPECT_NE(std::string::npos, LastErrorText().find("pfad.ntx ist von einem anderen Programm "
                                                    "gesperrt; er wurde nicht geändert"))
      << LastErrorText();
  EXPECT_EQ(tableBefore, dbf_test::ReadFileBytes(table_));
  EXPECT_EQ(indexBefore, dbf_test::ReadFileBytes(index_));
}

TEST_F(IndexLockTest, AChangeWaitsWhileAnotherProgramHoldsTheLockForAMoment) {
  OpenIndexes open(table_);
  ASSERT_ACE(AdsCheckIndexes(open.indexes()));
  HelperProcess other({"hold-range", index_, kIndexByte, "1"});
  ASSERT_EQ("held", other.Result());
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    other.Finish();
  });
  const auto start = std::chrono::steady_clock::now();
  UNSIGNED32 failed = 0;
  EXPECT_FALSE(open.Rewrite("C:\\Daten\\Büro", "D:\\Ablage", &failed).empty());
  release.join();
  EXPECT_ACE(failed);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(350));
  EXPECT_EQ(0u, dbf_test::CheckNtxIndependently(index_, table_, NtxOrder::kGerman).rfind("ok ", 0));
}

#ifndef _WIN32  // a shared hold by another program, as Linux's test helper takes one
TEST_F(IndexLockTest, ReadersShareTheByteThatAWriteTakesAlone) {
  OpenIndexes open(table_);
  HelperProcess reader({"hold-shared-range", index_, kIndexByte, "1"});
  ASSERT_EQ("held", reader.Result());
  EXPECT_ACE(AdsCheckIndexes(open.indexes()));
  EXPECT_EQ(ADS_INDEX_KEPT, open.State(1).state) << open.State(1).reason;
  const std::string tableBefore = dbf_test::ReadFileBytes(table_);
  ASSERT_ACE(AdsGotoRecord(open.table(), 4));
  ASSERT_ACE(AdsLockRecord(open.table(), 4));
  ASSERT_ACE(
      AdsSetField(open.table(), kPathField, reinterpret_cast<const UNSIGNED8*>("X:\\neu"), 6));
  EXPECT_EQ(AE_LOCK_FAILED, AdsWriteRecord(open.table()));
  EXPECT_EQ(tableBefore, dbf_test::ReadFileBytes(table_)) << "written without its key";
  reader.Finish();
  // In a batch the lock stays from the write until the batch lets it go.
  ASSERT_ACE(AdsBeginIndexBatch(open.indexes()));
  ASSERT_ACE(AdsWriteRecord(open.table()));
  EXPECT_EQ("locked", RunHelper({"probe-range", index_, kIndexByte, "1"}));
  EXPECT_EQ("free", RunHelper({"probe-range", index_,
                               std::to_string(dbf_test::kClipperLockBase + 1), "1"}));
  EXPECT_EQ("free", RunHelper({"probe-range", table_, kIndexByte, "1"}))
      << "the table's header lock";
  ASSERT_ACE(AdsEndIndexBatch(open.indexes()));
  EXPECT_EQ("free", RunHelper({"probe-range", index_, kIndexByte, "1"}));
  ASSERT_ACE(AdsUnlockRecord(open.table(), 4));
  ASSERT_ACE(AdsFlushIndexes(open.indexes()));
  EXPECT_EQ(0u, dbf_test::CheckNtxIndependently(index_, table_, NtxOrder::kGerman).rfind("ok ", 0));
}
#endif

TEST_F(IndexLockTest, TheIndexCallsCheckTheirArguments) {
  OpenIndexes open(table_);
  ASSERT_ACE(AdsCheckIndexes(open.indexes()));
  std::vector<UNSIGNED8> record(1 + 8 + 40 + 8 + 8, ' ');
  EXPECT_EQ(AE_INVALID_ARGUMENT,
            AdsCheckNewIndexKeys(open.indexes(), 1, nullptr, record.data(), 3));
  EXPECT_EQ(AE_INVALID_ARGUMENT, AdsGetIndexCount(open.indexes(), nullptr));
  EXPECT_EQ(AE_INVALID_ARGUMENT, AdsChooseIndex(open.indexes(), 1, 3, ADS_COLLATION_UNKNOWN));
  EXPECT_EQ(AE_INVALID_HANDLE, AdsCheckIndexes(open.indexes() + 1));
  ADSHANDLE second = 0;
  EXPECT_EQ(AE_INVALID_ARGUMENT, AdsOpenIndexesBeside(open.table(), &second))
      << "a second set would keep the keys twice";
}

// A page of the index that cannot be written (a full disk): the record's write stands, the
// index is behind from then on, named with the system's reason and the repair, and the next
// write of the indexes is the failure.
TEST_F(IndexLockTest, AFailedPageWriteLeavesTheIndexBehindNotKept) {
  OpenIndexes open(table_);
  ASSERT_ACE(AdsCheckIndexes(open.indexes()));
  ASSERT_ACE(AdsGotoRecord(open.table(), 4));
  ASSERT_ACE(AdsLockRecord(open.table(), 4));
  ASSERT_ACE(
      AdsSetField(open.table(), kPathField, reinterpret_cast<const UNSIGNED8*>("X:\\neu"), 6));
  // The record's write goes through, the index's page after it does not.
  AceTestingFailAfter(ACE_TESTING_WRITE, 1, ENOSPC);
  EXPECT_ACE(AdsWriteRecord(open.table()));
  EXPECT_EQ(1u, AceTestingFaultsFired(ACE_TESTING_WRITE));
  AceTestingClearFaults();
  const IndexState state = open.State(1);
  EXPECT_EQ(ADS_INDEX_BEHIND, state.state);
  EXPECT_NE(std::string::npos, state.reason.find("pfad.ntx")) << state.reason;
  EXPECT_NE(std::string::npos, state.reason.find("neu aufbauen")) << state.reason;
  EXPECT_EQ(AE_DISK_FULL, AdsWriteIndexes(open.indexes()));
  EXPECT_ACE(AdsWriteIndexes(open.indexes())) << "the failure is told once";
  ASSERT_ACE(AdsUnlockRecord(open.table(), 4));
}

TEST_F(IndexLockTest, AFailedFlushOfTheIndexIsTheCallsFailure) {
  OpenIndexes open(table_);
  ASSERT_ACE(AdsCheckIndexes(open.indexes()));
  UNSIGNED32 failed = 0;
  AceTestingFailAfter(ACE_TESTING_SYNC, 0, EIO);
  open.Rewrite("C:\\Daten\\Büro", "D:\\Ablage", &failed);
  EXPECT_EQ(1u, AceTestingFaultsFired(ACE_TESTING_SYNC));
  AceTestingClearFaults();
  EXPECT_EQ(AE_IO_ERROR, failed) << LastErrorText();
  EXPECT_NE(std::string::npos, LastErrorText().find("pfad.ntx")) << LastErrorText();
}

}  // namespace
