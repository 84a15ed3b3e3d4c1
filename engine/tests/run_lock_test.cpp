// The run lock between two processes and two handles: one run at a time per table, while record
// locks, shared opens and the locks of Clipper-compatible programs go on as before.
#include <gtest/gtest.h>

#include <string>

#include "dbf_test_support.h"
#include "engine_test_util.h"
#include "helper_process.h"

namespace {

// Record locks of Clipper programs end at 1,000,000,000 + 4,294,967,295 = 5,294,967,295, the
// highest record number 32 bits can hold, so a byte at 6,000,000,000 meets none of them.
constexpr unsigned long long kRunByte = 6'000'000'000ULL;

class RunLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dbf_test::TableDef def;
    def.fields = {{"DATEI", 'C', 20}};
    // Four records, so that the record locks tried below (2 and 3) fall on records that exist.
    for (int i = 1; i <= 4; ++i) def.records.push_back({{"record " + std::to_string(i)}});
    path_ = dbf_test::WriteDbf(dir_, "vellamor.dbf", def);
  }
  static std::string N(unsigned long long n) { return std::to_string(n); }

  dbf_test::TempDir dir_;
  std::string path_;
};

TEST_F(RunLockTest, ARunElsewhereRefusesOursUntilItEnds) {
  OpenTable ours(path_);
  ASSERT_ACE(ours.code());
  HelperProcess other({"hold-run", path_, "0"});
  // Fatal on failure: unless the other process holds the run lock, the refusal expected next would
  // prove nothing.
  ASSERT_EQ("0", other.Result());

  EXPECT_EQ(AE_LOCK_FAILED, AdsLockRun(ours.handle()));
#ifdef _WIN32  // Windows names no lock's holder
  EXPECT_NE(std::string::npos,
            LastErrorText().find("von einem anderen Lauf oder Programm gesperrt"))
#else
  EXPECT_NE(std::string::npos, LastErrorText().find("Ein anderer Lauf bearbeitet die Tabelle"))
#endif
      << LastErrorText();
  // Only runs exclude each other: the records stay open to every program.
  EXPECT_ACE(AdsLockRecord(ours.handle(), 2));
  EXPECT_ACE(AdsUnlockRecord(ours.handle(), 2));

  // The helper's end is what frees the lock; the same call that was refused above must now succeed
  // on the same, still open handle.
  other.Finish();
  EXPECT_ACE(AdsLockRun(ours.handle()));
}

TEST_F(RunLockTest, OurRunLockIsOneByteBeyondEveryClipperLock) {
  OpenTable ours(path_);
  ASSERT_ACE(ours.code());
  ASSERT_ACE(AdsLockRun(ours.handle()));
  ASSERT_ACE(AdsLockRun(ours.handle())) << "taking it again while held";
  // The neighbours on both sides of the run byte show that the lock is exactly one byte long, and
  // the record lock for 0xFFFFFFFF covers the highest byte a Clipper record lock can reach.
  const struct {
    dbf_test::ByteRange range;
    const char* expected;
  } probes[] = {{{kRunByte, 1}, "locked"},
                {{kRunByte - 1, 1}, "free"},
                {{kRunByte + 1, 1}, "free"},
                {dbf_test::ClipperHeaderLock(), "free"},
                {dbf_test::ClipperFileLock(), "free"},
                {dbf_test::ClipperRecordLock(0xFFFFFFFFU), "free"}};
  // Each probe runs through the helper because the question is what another process finds locked,
  // not what the holder sees.
  for (const auto& p : probes) {
    EXPECT_EQ(p.expected, RunHelper({"probe-range", path_, N(p.range.offset), N(p.range.length)}))
        << "range " << p.range.offset << "+" << p.range.length;
  }
  // With the run lock still held, a second run is refused while a record lock goes through, which
  // separates the two kinds of lock.
  EXPECT_EQ(N(AE_LOCK_FAILED), RunHelper({"try-run", path_, "0"}));
  EXPECT_EQ("0", RunHelper({"try-record", path_, "3"}));
  // A Clipper program's file lock and our run do not meet.
  EXPECT_EQ("held", RunHelper({"hold-range", path_, N(dbf_test::ClipperFileLock().offset),
                               N(dbf_test::ClipperFileLock().length)}));

  ASSERT_ACE(AdsUnlockRun(ours.handle()));
  EXPECT_ACE(AdsUnlockRun(ours.handle())) << "releasing what is not held is nothing";
  EXPECT_EQ("0", RunHelper({"try-run", path_, "0"}));
}

TEST_F(RunLockTest, TwoHandlesInOneProcessAndCloseReleases) {
  OpenTable first(path_);
  OpenTable second(path_);
  ASSERT_ACE(first.code());
  ASSERT_ACE(second.code());
  ASSERT_ACE(AdsLockRun(first.handle()));
  EXPECT_EQ(AE_LOCK_FAILED, AdsLockRun(second.handle()));
  // Closed without AdsUnlockRun on purpose: closing the handle alone has to give the lock back, or
  // the second handle would stay refused.
  ASSERT_ACE(first.Close());
  EXPECT_ACE(AdsLockRun(second.handle()));
}

TEST_F(RunLockTest, AReadOnlyHandleRunsNothing) {
  OpenTable reader(path_, ADS_READONLY);
  ASSERT_ACE(reader.code());
  EXPECT_EQ(AE_READ_ONLY, AdsLockRun(reader.handle()));
  // The refused call must leave no lock behind, so a run from another process still succeeds while
  // the reader is open.
  EXPECT_EQ("0", RunHelper({"try-run", path_, "0"}));
}

}  // namespace
