// Locks as other programs see them: between this process and a second one (the test binary
// started again, helper_process.h), in both directions, and between two opens in one process.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "dbf_test_support.h"
#include "engine_test_util.h"
#include "helper_process.h"

namespace {

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dbf_test::TableDef def;
    def.fields = {{"DATEI", 'C', 20}};
    for (int i = 1; i <= 6; ++i) def.records.push_back({{"record " + std::to_string(i)}});
    path_ = dbf_test::WriteDbf(dir_, "vellamor.dbf", def);
  }
  std::string N(unsigned long long n) { return std::to_string(n); }

  dbf_test::TempDir dir_;
  std::string path_;
};

// Another program holds something; what our call through the API then gets.
struct HeldElsewhereCase {
  const char* name;
  std::vector<std::string> helper;  // "{path}" is replaced by the table's path
  UNSIGNED32 recno;                 // our AdsLockRecord; 0: our AdsAppendRecord instead
  UNSIGNED32 expected;
};

class HeldElsewhereTest : public LockTest,
                          public ::testing::WithParamInterface<HeldElsewhereCase> {};

TEST_P(HeldElsewhereTest, OurCallGetsTheExpectedCode) {
  const HeldElsewhereCase& c = GetParam();
  OpenTable ours(path_);
  ASSERT_ACE(ours.code());
  std::vector<std::string> arguments = c.helper;
  for (std::string& a : arguments) {
    if (a == "{path}") a = path_;
  }
  const std::string before = dbf_test::ReadFileBytes(path_);
  HelperProcess other(arguments);
  ASSERT_TRUE(other.Result() == "0" || other.Result() == "held") << other.Result();
  const UNSIGNED32 rc =
      c.recno != 0 ? AdsLockRecord(ours.handle(), c.recno) : AdsAppendRecord(ours.handle());
  EXPECT_EQ(c.expected, rc) << LastErrorText();
  if (c.expected == AE_LOCK_FAILED) {
    EXPECT_NE(std::string::npos, LastErrorText().find("gesperrt")) << LastErrorText();
    EXPECT_EQ(before, dbf_test::ReadFileBytes(path_)) << "a refused lock changed the file";
    other.Finish();
    EXPECT_EQ(AE_SUCCESS,
              c.recno != 0 ? AdsLockRecord(ours.handle(), c.recno) : AdsAppendRecord(ours.handle()))
        << "still refused after the other program ended: " << LastErrorText();
  }
}

// A helper's "hold-range" arguments for one of the ranges Clipper-compatible programs lock.
std::vector<std::string> HoldRange(dbf_test::ByteRange range) {
  return {"hold-range", "{path}", std::to_string(range.offset), std::to_string(range.length)};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeldElsewhereTest,
    ::testing::Values(
        HeldElsewhereCase{
            "SameRecordThroughTheApi", {"hold-record", "{path}", "3"}, 3, AE_LOCK_FAILED},
        HeldElsewhereCase{
            "OtherRecordThroughTheApi", {"hold-record", "{path}", "3"}, 4, AE_SUCCESS},
        HeldElsewhereCase{"RecordByteOfAForeignProgram", HoldRange(dbf_test::ClipperRecordLock(3)),
                          3, AE_LOCK_FAILED},
        HeldElsewhereCase{"FileLockOfAForeignProgram", HoldRange(dbf_test::ClipperFileLock()), 6,
                          AE_LOCK_FAILED},
        HeldElsewhereCase{"HeaderLockOfAForeignProgram", HoldRange(dbf_test::ClipperHeaderLock()),
                          0, AE_LOCK_FAILED},
        HeldElsewhereCase{"HeaderLockDoesNotBlockRecords", HoldRange(dbf_test::ClipperHeaderLock()),
                          1, AE_SUCCESS}),
    [](const auto& info) { return std::string(info.param.name); });

// Another program or run holds one kind of lock; our refused record lock (record 3) and run lock
// name what holds it. The text of each, or "" where ours is granted; "{path}" is the table file.
struct HolderCase {
  const char* name;
  std::vector<std::string> helper;
  const char* recordText;
  const char* runText;
};

class LockHolderTest : public LockTest, public ::testing::WithParamInterface<HolderCase> {};

TEST_P(LockHolderTest, ARefusedLockNamesItsHolder) {
  const HolderCase& c = GetParam();
  const auto withPath = [this](std::string text) {
    const std::size_t at = text.find("{path}");
    if (at != std::string::npos) text.replace(at, 6, path_);
    return text.empty() ? text : "5035 Fehler 5035: " + text;
  };
  OpenTable ours(path_);
  ASSERT_ACE(ours.code());
  std::vector<std::string> arguments = c.helper;
  for (std::string& a : arguments) {
    if (a == "{path}") a = path_;
  }
  HelperProcess other(arguments);
  ASSERT_TRUE(other.Result() == "0" || other.Result() == "held") << other.Result();

  const UNSIGNED32 record = AdsLockRecord(ours.handle(), 3);
  EXPECT_EQ(withPath(c.recordText), record == AE_SUCCESS ? "" : LastErrorText());
  const UNSIGNED32 run = AdsLockRun(ours.handle());
  EXPECT_EQ(withPath(c.runText), run == AE_SUCCESS ? "" : LastErrorText());
  if (record == AE_SUCCESS) {
    ASSERT_ACE(AdsUnlockRecord(ours.handle(), 3));
  }
  if (run == AE_SUCCESS) {
    ASSERT_ACE(AdsUnlockRun(ours.handle()));
  }

  other.Finish();
  EXPECT_ACE(AdsLockRecord(ours.handle(), 3)) << "still refused after the holder ended";
  EXPECT_ACE(AdsLockRun(ours.handle())) << "still refused after the holder ended";
}

constexpr const char* kRecordLocked =
    "Satz 3 der Tabelle {path} ist von einem anderen Programm oder Zugriff gesperrt";
constexpr const char* kWholeFileForTheRecord =
    "Ein anderes Programm hat die ganze Tabelle {path} gesperrt (Dateisperre); Satz 3 kann nicht "
    "gesperrt werden";

// Windows names no lock's holder (it only lets a lock be tried): there a file lock reads as a
// record lock, and a refused run lock names no run.
const HolderCase kHolderCases[] = {
    HolderCase{"RecordLockThroughTheApi", {"hold-record", "{path}", "3"}, kRecordLocked, ""},
    HolderCase{"RecordByteOfAForeignProgram", HoldRange(dbf_test::ClipperRecordLock(3)),
               kRecordLocked, ""},
#ifdef _WIN32
    HolderCase{"AnotherRun",
               {"hold-run", "{path}", "0"},
               "",
               "Die Tabelle {path} ist von einem anderen Lauf oder Programm gesperrt"},
#else
    HolderCase{"ClipperFileLock", HoldRange(dbf_test::ClipperFileLock()), kWholeFileForTheRecord,
               ""},
    HolderCase{"WholeFileFromZeroToTheEnd",
               {"hold-range", "{path}", "0", "0"},
               kWholeFileForTheRecord,
               "Ein anderes Programm hat die ganze Tabelle {path} gesperrt (Dateisperre)"},
    HolderCase{"AnotherRun",
               {"hold-run", "{path}", "0"},
               "",
               "Ein anderer Lauf bearbeitet die Tabelle {path} gerade"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Cases, LockHolderTest, ::testing::ValuesIn(kHolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// We hold a record lock; what another program sees of it.
TEST_F(LockTest, OurRecordLockIsExactlyTheRecordsByteForOthers) {
  OpenTable ours(path_);
  ASSERT_ACE(ours.code());
  ASSERT_ACE(AdsLockRecord(ours.handle(), 5));
  const struct {
    dbf_test::ByteRange range;
    const char* expected;
  } probes[] = {{dbf_test::ClipperRecordLock(5), "locked"},
                {dbf_test::ClipperRecordLock(4), "free"},
                {dbf_test::ClipperRecordLock(6), "free"},
                {dbf_test::ClipperHeaderLock(), "free"},
                {dbf_test::ClipperFileLock(), "locked"}};
  for (const auto& p : probes) {
    EXPECT_EQ(p.expected, RunHelper({"probe-range", path_, N(p.range.offset), N(p.range.length)}))
        << "range " << p.range.offset << "+" << p.range.length;
  }
  EXPECT_EQ(N(AE_LOCK_FAILED), RunHelper({"try-record", path_, "5"}));
  EXPECT_EQ("0", RunHelper({"try-record", path_, "4"}));
  ASSERT_ACE(AdsUnlockRecord(ours.handle(), 5));
  EXPECT_EQ("0", RunHelper({"try-record", path_, "5"}));
}

TEST_F(LockTest, SharedAndExclusiveOpensExcludeEachOther) {
  {
    OpenTable ours(path_);
    ASSERT_ACE(ours.code());
    EXPECT_EQ(N(AE_CANNOT_OPEN), RunHelper({"try-open", path_, N(ADS_EXCLUSIVE)}));
    EXPECT_EQ("0", RunHelper({"try-open", path_, "0"}));
  }
  HelperProcess exclusive({"hold-open", path_, N(ADS_EXCLUSIVE)});
  ASSERT_EQ("0", exclusive.Result());
  OpenTable ours(path_);
  EXPECT_EQ(AE_CANNOT_OPEN, ours.code());
  EXPECT_NE(std::string::npos, LastErrorText().find("anderswo exklusiv geöffnet"))
      << LastErrorText();
}

TEST_F(LockTest, TwoOpensInOneProcessConflictLikeTwoPrograms) {
  OpenTable first(path_);
  OpenTable second(path_);
  ASSERT_ACE(first.code());
  ASSERT_ACE(second.code());
  ASSERT_ACE(AdsLockRecord(first.handle(), 2));
  EXPECT_EQ(AE_LOCK_FAILED, AdsLockRecord(second.handle(), 2));
  {
    // Closing another descriptor of the file must not drop the first one's lock (the trap of
    // per-process POSIX locks).
    OpenTable third(path_);
    ASSERT_ACE(third.code());
  }
  EXPECT_EQ(AE_LOCK_FAILED, AdsLockRecord(second.handle(), 2));
  EXPECT_EQ(N(AE_LOCK_FAILED), RunHelper({"try-record", path_, "2"}));
  ASSERT_ACE(AdsUnlockRecord(first.handle(), 2));
  EXPECT_ACE(AdsLockRecord(second.handle(), 2));
  EXPECT_EQ(AE_NOT_LOCKED, AdsUnlockRecord(first.handle(), 2));

  OpenTable exclusive(path_, ADS_EXCLUSIVE);
  EXPECT_EQ(AE_CANNOT_OPEN, exclusive.code());
}

TEST_F(LockTest, LockReadsTheRecordAgain) {
  OpenTable ours(path_);
  OpenTable other(path_);
  ASSERT_ACE(ours.code());
  ASSERT_ACE(other.code());
  ASSERT_ACE(AdsGotoRecord(ours.handle(), 2));
  ASSERT_EQ("record 2" + std::string(12, ' '), ours.Field(1));
  ASSERT_ACE(AdsGotoRecord(other.handle(), 2));
  ASSERT_ACE(AdsLockRecord(other.handle(), 2));
  ASSERT_ACE(other.SetField(1, "changed elsewhere"));
  ASSERT_ACE(AdsWriteRecord(other.handle()));
  ASSERT_ACE(AdsUnlockRecord(other.handle(), 2));
  EXPECT_EQ("record 2" + std::string(12, ' '), ours.Field(1)) << "the buffer is ours until asked";
  ASSERT_ACE(AdsLockRecord(ours.handle(), 2));
  EXPECT_EQ("changed elsewhere   ", ours.Field(1));
}

// A write under the lock of a record whose bytes are those read under it: the file stays byte
// for byte as it was (the header's update date too) and is not touched (its modification time
// stays); a record whose text changed is written. Both are locked while written.
struct WriteCase {
  const char* name;
  // Set into DATEI of record 3, which holds "record 3", in turn; nullptr writes the record there.
  std::vector<const char*> texts;
  bool written;
};

class UnchangedWriteTest : public LockTest, public ::testing::WithParamInterface<WriteCase> {};

std::filesystem::file_time_type ModificationTime(const std::string& path) {
  return std::filesystem::last_write_time(dbf_test::FsPath(path));
}

TEST_P(UnchangedWriteTest, OnlyChangedBytesReachTheFile) {
  const WriteCase& c = GetParam();
  // An update date long past and an old modification time, so that a write shows in both.
  std::string bytes = dbf_test::ReadFileBytes(path_);
  bytes.replace(1, 3, std::string{99, 1, 1});
  dbf_test::WriteFileBytes(path_, bytes);
  const auto old = ModificationTime(path_) - std::chrono::hours(24 * 365 * 20);
  std::filesystem::last_write_time(dbf_test::FsPath(path_), old);
  {
    OpenTable ours(path_);
    ASSERT_ACE(ours.code());
    ASSERT_ACE(AdsGotoRecord(ours.handle(), 3));
    ASSERT_ACE(AdsLockRecord(ours.handle(), 3));
    for (const char* text : c.texts) {
      ASSERT_ACE(text == nullptr ? AdsWriteRecord(ours.handle()) : ours.SetField(1, text));
    }
    ASSERT_ACE(AdsWriteRecord(ours.handle()));
    EXPECT_EQ(N(AE_LOCK_FAILED), RunHelper({"try-record", path_, "3"}));
    ASSERT_ACE(AdsUnlockRecord(ours.handle(), 3));
    EXPECT_EQ("0", RunHelper({"try-record", path_, "3"}));
    ASSERT_ACE(ours.Close());
  }
  const std::string after = dbf_test::ReadFileBytes(path_);
  const bool touched = ModificationTime(path_) != old;
  EXPECT_EQ(c.written, touched);
  if (!c.written) {
    EXPECT_EQ(bytes, after);
    return;
  }
  EXPECT_NE(bytes.substr(1, 3), after.substr(1, 3)) << "the update date stayed";
  const dbf_test::ReadTable read = dbf_test::ReadWithIndependentReader(path_);
  ASSERT_EQ(6u, read.records.size());
  EXPECT_EQ(c.texts.back(), dbf_test::Trimmed(read.records[2].fields[0]));
  EXPECT_EQ("record 4", dbf_test::Trimmed(read.records[3].fields[0]));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnchangedWriteTest,
    ::testing::Values(WriteCase{"SameText", {"record 3"}, false},
                      WriteCase{"OtherText", {"moved 3"}, true},
                      WriteCase{"ChangedAndBack", {"moved 3", "record 3"}, false},
                      WriteCase{"ChangedTwice", {"moved 3", "moved 33"}, true},
                      WriteCase{"WrittenThenBack", {"moved 3", nullptr, "record 3"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
