// Rewriting records by number beside the cursor (AdsLockForRewrite, AdsRewriteField): the
// record's own lock as other programs see it, the record read again under it, the write as a
// Clipper-compatible reader finds it, the cursor left where it stands, and the calls refused
// out of their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbf_test_support.h"
#include "engine_test_util.h"
#include "helper_process.h"

namespace {

class RewriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dbf_test::TableDef def;
    def.fields = {{"DATEI", 'C', 20}};
    for (int i = 1; i <= 4; ++i) def.records.push_back({{"record " + std::to_string(i)}});
    path_ = dbf_test::WriteDbf(dir_, "vellamor.dbf", def);
  }
  // Locks record recno for rewriting; the code, and the record's field as read under the lock.
  UNSIGNED32 Lock(ADSHANDLE table, UNSIGNED32 recno, std::string* field = nullptr) const {
    std::string record(kRecordLength, '\0');
    UNSIGNED32 length = kRecordLength;
    const UNSIGNED32 code =
        AdsLockForRewrite(table, recno, reinterpret_cast<UNSIGNED8*>(record.data()), &length);
    if (field != nullptr && code == AE_SUCCESS) *field = record.substr(1, 20);
    return code;
  }
  static UNSIGNED32 Rewrite(ADSHANDLE table, const std::string& text) {
    return AdsRewriteField(table, 1, reinterpret_cast<const UNSIGNED8*>(text.data()),
                           static_cast<UNSIGNED32>(text.size()));
  }
  std::string TryRecord(UNSIGNED32 recno) const {
    return RunHelper({"try-record", path_, std::to_string(recno)});
  }

  static constexpr UNSIGNED32 kRecordLength = 21;  // deletion flag and DATEI
  dbf_test::TempDir dir_;
  std::string path_;
};

// Locked exactly as a record lock, read again under it (another handle changed it since the
// cursor read it), written as Clipper's readers find it and unlocked; the cursor stays, and its
// copy of a record that was rewritten is read again.
TEST_F(RewriteTest, LocksReadsAgainWritesAndLeavesTheCursor) {
  OpenTable ours(path_);
  OpenTable other(path_);
  ASSERT_ACE(ours.code());
  ASSERT_ACE(other.code());
  ASSERT_ACE(AdsGotoRecord(ours.handle(), 3));
  ASSERT_EQ("record 3            ", ours.Field(1));
  ASSERT_ACE(AdsGotoRecord(other.handle(), 3));
  ASSERT_ACE(AdsLockRecord(other.handle(), 3));
  ASSERT_ACE(other.SetField(1, "elsewhere 3"));
  ASSERT_ACE(AdsWriteRecord(other.handle()));
  ASSERT_ACE(AdsUnlockRecord(other.handle(), 3));

  std::string read;
  ASSERT_ACE(Lock(ours.handle(), 3, &read));
  EXPECT_EQ("elsewhere 3         ", read);
  EXPECT_EQ(std::to_string(AE_LOCK_FAILED), TryRecord(3));
  EXPECT_EQ("0", TryRecord(2)) << "more than the record is locked";
  ASSERT_ACE(Rewrite(ours.handle(), "moved 3"));
  EXPECT_EQ("0", TryRecord(3)) << "still locked after the write";

  UNSIGNED32 recno = 0;
  ASSERT_ACE(AdsGetRecordNum(ours.handle(), &recno));
  EXPECT_EQ(3u, recno);
  EXPECT_EQ("moved 3             ", ours.Field(1)) << "the cursor kept its stale copy";
  ASSERT_ACE(ours.Close());
  const dbf_test::ReadTable table = dbf_test::ReadWithIndependentReader(path_);
  ASSERT_EQ(4u, table.records.size());
  EXPECT_EQ("moved 3", dbf_test::Trimmed(table.records[2].fields[0]));
  EXPECT_EQ("record 2", dbf_test::Trimmed(table.records[1].fields[0]));
  EXPECT_EQ("record 4", dbf_test::Trimmed(table.records[3].fields[0]));
}

// What is refused, and how the refusals leave the locks.
TEST_F(RewriteTest, RefusesWhatIsHeldOrOutOfOrder) {
  OpenTable ours(path_);
  OpenTable other(path_);
  ASSERT_ACE(ours.code());
  ASSERT_ACE(other.code());
  const std::string before = dbf_test::ReadFileBytes(path_);

  EXPECT_EQ(AE_NOT_LOCKED, Rewrite(ours.handle(), "x")) << "a write without its lock";
  ASSERT_ACE(AdsLockRecord(other.handle(), 2));
  EXPECT_EQ(AE_LOCK_FAILED, Lock(ours.handle(), 2)) << "another handle holds it";
  ASSERT_ACE(AdsUnlockRecord(other.handle(), 2));
  ASSERT_ACE(AdsGotoRecord(ours.handle(), 1));
  ASSERT_ACE(AdsLockRecord(ours.handle(), 1));
  EXPECT_EQ(AE_LOCK_FAILED, Lock(ours.handle(), 1)) << "the cursor's own edit holds it";
  ASSERT_ACE(AdsUnlockRecord(ours.handle(), 1));
  EXPECT_EQ(AE_INVALID_RECORD, Lock(ours.handle(), 9)) << "no such record";

  ASSERT_ACE(Lock(ours.handle(), 2));
  EXPECT_EQ(AE_INVALID_ARGUMENT, Lock(ours.handle(), 3)) << "a second one before the first";
  EXPECT_EQ(AE_LOCK_FAILED, AdsLockRecord(ours.handle(), 2)) << "the cursor's lock beside it";
  EXPECT_EQ(AE_LOCK_FAILED, AdsLockRecord(other.handle(), 2));
  ASSERT_ACE(AdsUnlockRecord(ours.handle(), 2));  // unwritten
  EXPECT_EQ("0", TryRecord(2));

  ASSERT_ACE(Lock(ours.handle(), 4));
  EXPECT_EQ(AE_VALUE_TOO_LONG, Rewrite(ours.handle(), std::string(21, 'x')));
  EXPECT_EQ("0", TryRecord(4)) << "a refused write keeps the lock";
  EXPECT_EQ(AE_NOT_LOCKED, Rewrite(ours.handle(), "x"));
  ASSERT_ACE(Lock(ours.handle(), 4));
  ASSERT_ACE(Rewrite(ours.handle(), "record 4")) << "the bytes as they are";
  ASSERT_ACE(ours.Close());
  EXPECT_EQ(before, dbf_test::ReadFileBytes(path_)) << "the file changed";
}

}  // namespace
