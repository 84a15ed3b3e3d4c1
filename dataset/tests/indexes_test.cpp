// TAdsIndexes over the engine's index calls: the states it reports with their reasons, a lock
// another holder keeps, and the record as read under an edit's lock, which the old keys come
// from. The keeping itself is tested through the engine and through the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "ace.h"
#include "ads_indexes.h"
#include "table_fixture.h"

namespace {

using dataset_test::TableFile;

TEST(IndexesTest, ReportsEachIndexWithItsKeyStateOrderAndReason) {
  TableFile file(dataset_test::PathTable(30));
  const std::string dir = file.dir.Path();
  dbf_test::WriteNtxIndependently(dir + "/a.ntx", file.path, "UPPER(DATEI)",
                                  dbf_test::NtxOrder::kBytes);
  dbf_test::WriteNtxIndependently(dir + "/b.ntx", file.path, "NAME", dbf_test::NtxOrder::kBytes);
  dbf_test::WriteNtxHeader(dir + "/c.ntx", "DATEI");
  // b.ntx falls behind: a record's NAME changes without it.
  file.table().SetRecNo(3);
  file.table().Edit();
  file.table().FieldByName("name")->SetAsString("anders");
  file.table().Post();

  TAdsIndexes indexes(file.table());
  ASSERT_EQ(indexes.Indexes().size(), 3u);
  EXPECT_EQ(indexes.Indexes()[0].state, TIndexState::Unchecked);
  EXPECT_EQ(indexes.Indexes()[2].state, TIndexState::NotKept);
  indexes.Check();
  const auto& a = indexes.Indexes()[0];
  const auto& b = indexes.Indexes()[1];
  const auto& c = indexes.Indexes()[2];
  EXPECT_EQ(a.fileName, "a.ntx");
  EXPECT_EQ(a.keyExpression, "UPPER(DATEI)");
  EXPECT_EQ(a.state, TIndexState::Kept);
  // The paths hold no byte that the orders place differently.
  EXPECT_EQ(a.order, TIndexOrder::Unknown);
  EXPECT_TRUE(indexes.NewKeysNeedCheck());
  EXPECT_EQ(a.reason, "");
  EXPECT_EQ(b.state, TIndexState::Behind);
  EXPECT_NE(b.reason.find("Der Index b.ntx passt nicht zur Tabelle"), std::string::npos)
      << b.reason;
  EXPECT_EQ(c.keyExpression, "DATEI");
  EXPECT_NE(c.reason.find("c.ntx ist kein gültiger Clipper-Index"), std::string::npos) << c.reason;
  EXPECT_TRUE(indexes.AnyKept());
  // A new key with an umlaut could go either way: the index is not kept from now on.
  std::string record(file.table().CurrentRecordBytes());
  record.replace(1, 5, "\xC4rzte");  // "Ärzte" in ANSI
  indexes.CheckNewRecord(3, record);
  EXPECT_EQ(indexes.Indexes()[0].state, TIndexState::NotKept);
  EXPECT_FALSE(indexes.AnyKept());
}

#ifndef _WIN32  // another holder made with Linux's lock call
TEST(IndexesTest, ALockAnotherHolderKeepsRaisesTheEnginesErrorAndHoldsNothing) {
  TableFile file(dataset_test::PathTable(5));
  const std::string index = file.dir.Path() + "/a.ntx";
  dbf_test::WriteNtxIndependently(index, file.path, "UPPER(DATEI)", dbf_test::NtxOrder::kBytes);
  TAdsIndexes indexes(file.table());
  indexes.Check();
  const int other = open(index.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  struct flock range = dbf_test::LockRequest(F_WRLCK, {1'000'000'000, 1});
  ASSERT_EQ(fcntl(other, F_OFD_SETLK, &range), 0);
  try {
    indexes.Lock();
    ADD_FAILURE() << "locked beside another holder";
  } catch (const EAdsDatabaseError& refused) {
    EXPECT_EQ(refused.ACEErrorCode(), AE_LOCK_FAILED);
    EXPECT_EQ(refused.Message(), "vellamor: Fehler 5035: Der Index " + index +
                                     " ist von einem anderen Programm gesperrt; er wurde nicht "
                                     "geändert");
  }
  range.l_type = F_UNLCK;
  ASSERT_EQ(fcntl(other, F_OFD_SETLK, &range), 0);
  close(other);
  indexes.Lock();
  indexes.Write();
}
#endif

// The old keys come from the record as the file holds it, not from the edit under way.
TEST(IndexesTest, TheLockedRecordIsTheOneReadUnderTheLock) {
  TableFile file(dataset_test::PathTable(3));
  TAdsTable& table = file.table();
  EXPECT_EQ(table.LockedRecordBytes(), "");
  table.SetRecNo(2);
  table.Edit();
  const std::string read(table.CurrentRecordBytes());
  EXPECT_EQ(table.LockedRecordBytes(), read);
  table.FieldByName("datei")->SetAsString("D:\\neu");
  EXPECT_EQ(table.LockedRecordBytes(), read);
  EXPECT_NE(table.CurrentRecordBytes(), read);
  table.Post();
  EXPECT_EQ(table.LockedRecordBytes(), "");
}

}  // namespace
