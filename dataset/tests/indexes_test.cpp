// TAdsIndexes and the table's saves over the engine's index calls: the states it reports with
// their reasons and owners; the grid's edits, new records and deletions keep the keys of a kept
// index (judged by the tests' own checker); a save that would leave an index of the table
// behind asks, and without a yes writes nothing and keeps the edit; a lock another holder keeps
// refuses the save with nothing written.
#include <fcntl.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <optional>
#include <string>

#include "ace.h"
#include "ads_indexes.h"
#include "table_fixture.h"

namespace {

using dataset_test::TableFile;
using dbf_test::NtxOrder;

std::string Verdict(const TableFile& file, const std::string& index, NtxOrder order) {
  return dbf_test::CheckNtxIndependently(file.dir.File(index), file.path, order);
}

TEST(IndexesTest, ReportsEachIndexWithItsKeyStateOwnerOrderAndReason) {
  TableFile file(dataset_test::PathTable(30));
  dbf_test::WriteNtxIndependently(file.dir.File("a.ntx"), file.path, "UPPER(DATEI)",
                                  NtxOrder::kBytes);
  dbf_test::WriteNtxIndependently(file.dir.File("b.ntx"), file.path, "NAME", NtxOrder::kBytes);
  dbf_test::WriteNtxHeader(file.dir.File("c.ntx"), "DATEI");
  dbf_test::WriteNtxHeader(file.dir.File("d.ntx"), "UPPER(KUNDE)");
  std::filesystem::create_hard_link(dbf_test::FsPath(file.dir.File("a.ntx")),
                                    dbf_test::FsPath(file.dir.File("e.ntx")));
  // b.ntx falls behind: a record's NAME changes in the file, without any program's keys.
  std::string bytes = dbf_test::ReadFileBytes(file.path);
  bytes.replace(bytes.find("name3 "), 6, "anders");
  dbf_test::WriteFileBytes(file.path, bytes);

  TAdsIndexes& indexes = file.table().Indexes();
  ASSERT_EQ(indexes.Indexes().size(), 5u);
  EXPECT_EQ(indexes.Indexes()[0].state, TIndexState::Unchecked);
  EXPECT_EQ(indexes.Indexes()[2].state, TIndexState::NotKept);
  indexes.Check();
  const auto& a = indexes.Indexes()[0];
  const auto& b = indexes.Indexes()[1];
  const auto& c = indexes.Indexes()[2];
  const auto& d = indexes.Indexes()[3];
  const auto& e = indexes.Indexes()[4];
  EXPECT_EQ(a.fileName, "a.ntx");
  EXPECT_EQ(a.keyExpression, "UPPER(DATEI)");
  EXPECT_EQ(a.state, TIndexState::Kept);
  EXPECT_EQ(a.owner, TIndexOwner::Table);
  // The paths hold no byte that the orders place differently.
  EXPECT_EQ(a.order, TIndexOrder::Unknown);
  EXPECT_TRUE(indexes.NewKeysNeedCheck());
  EXPECT_EQ(a.reason, "");
  EXPECT_EQ(b.state, TIndexState::Behind);
  EXPECT_EQ(b.owner, TIndexOwner::Table);
  EXPECT_NE(b.reason.find("Der Index b.ntx passt nicht zur Tabelle"), std::string::npos)
      << b.reason;
  EXPECT_EQ(c.keyExpression, "DATEI");
  EXPECT_EQ(c.owner, TIndexOwner::Unknown);
  EXPECT_NE(c.reason.find("c.ntx ist kein gültiger Clipper-Index"), std::string::npos) << c.reason;
  EXPECT_EQ(d.owner, TIndexOwner::OtherTable) << "its key names a field this table lacks";
  EXPECT_EQ(e.state, TIndexState::SameFile);
  EXPECT_EQ(e.sameAs, "a.ntx");
  // The new keys of DATEI concern a.ntx and c.ntx, not d.ntx nor the second name of a.ntx.
  const auto concerned = indexes.NotKeptFor({1}, false);
  ASSERT_EQ(concerned.size(), 1u);
  EXPECT_EQ(concerned[0].fileName, "c.ntx");
  // A new key with an umlaut could go either way: the index wants an order from now on.
  std::string record(file.table().CurrentRecordBytes());
  const std::string before = record;
  record.replace(1, 5, "\xC4rzte");  // "Ärzte" in ANSI
  indexes.CheckNewRecord(3, before, record);
  EXPECT_EQ(indexes.Indexes()[0].state, TIndexState::OrderWanted);
  // Named with its order, it is kept again.
  indexes.Choose({{}, {}, {{"A.NTX", TIndexOrder::German}}});
  indexes.Check();
  EXPECT_EQ(indexes.Indexes()[0].state, TIndexState::Kept) << indexes.Indexes()[0].reason;
  EXPECT_EQ(indexes.Indexes()[0].order, TIndexOrder::German);
}

// The grid's saves go through the same engine path as a run: the record's old key out, its new
// one in, whatever field of the key changed; a new record gets its key; a deletion mark changes
// no key (Clipper indexes hold deleted records).
TEST(IndexesTest, TheGridsEditsNewRecordsAndDeletionsKeepTheIndex) {
  TableFile file(dataset_test::PathTable(200));
  dbf_test::WriteNtxIndependently(file.dir.File("pfad.ntx"), file.path,
                                  "UPPER(DATEI)+STR(BETRAG,8,2)", NtxOrder::kGerman);
  TAdsTable& table = file.table();
  // The paths show no order: the new one with an umlaut needs the one named.
  table.Indexes().Choose({{}, {}, {{"pfad.ntx", TIndexOrder::German}}});
  table.SetRecNo(2);
  table.Edit();
  table.FieldByName("datei")->SetAsString("C:\\Daten\\2.DOCX");
  table.Post();
  table.SetRecNo(7);
  table.Edit();
  table.FieldByName("betrag")->SetAsString("17.25");
  table.Post();
  table.Append();
  table.FieldByName("datei")->SetAsString("C:\\Daten\\Ärzte\\neu.pdf");
  table.Post();
  table.SetRecNo(9);
  table.Delete();
  table.Indexes().Flush();
  EXPECT_EQ(table.Indexes().Indexes()[0].state, TIndexState::Kept);
  EXPECT_EQ(Verdict(file, "pfad.ntx", NtxOrder::kGerman).rfind("ok 201 ", 0), 0u)
      << Verdict(file, "pfad.ntx", NtxOrder::kGerman);
}

// An index of the table that cannot be kept (here: behind its table) and whose key names a
// field the save sets: the handler decides; without a handler the save is refused; a "no"
// aborts silently; either way nothing is written and the edit stays in the record. A "yes"
// saves and leaves the index as it was, named left.
TEST(IndexesTest, ASaveThatWouldLeaveAnIndexBehindAsksAndWritesNothingWithoutAYes) {
  TableFile file(dataset_test::PathTable(20));
  dbf_test::WriteNtxIndependently(file.dir.File("pfad.ntx"), file.path, "UPPER(DATEI)",
                                  NtxOrder::kBytes);
  std::string bytes = dbf_test::ReadFileBytes(file.path);
  bytes.replace(bytes.find("C:\\Daten\\5.PDF"), 14, "C:\\Daten\\5.XLS");
  dbf_test::WriteFileBytes(file.path, bytes);
  const std::string index = dbf_test::ReadFileBytes(file.dir.File("pfad.ntx"));
  TAdsTable& table = file.table();
  table.SetRecNo(2);
  table.Edit();
  table.FieldByName("datei")->SetAsString("C:\\Daten\\2.DOCX");
  try {
    table.Post();
    ADD_FAILURE() << "saved beside an index left behind";
  } catch (const EIndexesNotKept& refused) {
    ASSERT_EQ(refused.Indexes().size(), 1u);
    EXPECT_EQ(refused.Indexes()[0].fileName, "pfad.ntx");
    EXPECT_NE(refused.Message().find("passt nicht zur Tabelle"), std::string::npos)
        << refused.Message();
  }
  int asked = 0;
  table.OnIndexesNotKept = [&](const std::vector<TIndexInfo>& indexes) {
    ++asked;
    EXPECT_EQ(indexes.size(), 1u);
    return std::optional<TIndexChoices>();
  };
  EXPECT_THROW(table.Post(), EAbort);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(table.State(), TDataSetState::dsEdit) << "the user's edit stays";
  EXPECT_EQ(table.FieldByName("datei")->AsString(), "C:\\Daten\\2.DOCX");
  EXPECT_EQ(dbf_test::ReadFileBytes(file.path), bytes);
  // A change of a field the key does not name needs no question.
  table.Cancel();
  table.Edit();
  table.FieldByName("name")->SetAsString("zwei");
  table.Post();
  EXPECT_EQ(asked, 1);
  table.OnIndexesNotKept = [](const std::vector<TIndexInfo>& indexes) {
    return std::optional<TIndexChoices>(TIndexChoices{{}, {indexes[0].fileName}, {}});
  };
  table.Edit();
  table.FieldByName("datei")->SetAsString("C:\\Daten\\2.DOCX");
  table.Post();
  EXPECT_EQ(table.FieldByName("datei")->AsString(), "C:\\Daten\\2.DOCX");
  EXPECT_TRUE(table.Indexes().Indexes()[0].left);
  EXPECT_EQ(dbf_test::ReadFileBytes(file.dir.File("pfad.ntx")), index);
}

#ifndef _WIN32  // another holder made with Linux's lock call
TEST(IndexesTest, AnIndexLockAnotherHolderKeepsRefusesTheSaveWithNothingWritten) {
  TableFile file(dataset_test::PathTable(5));
  const std::string index = file.dir.File("a.ntx");
  dbf_test::WriteNtxIndependently(index, file.path, "UPPER(DATEI)", NtxOrder::kBytes);
  TAdsTable& table = file.table();
  table.Indexes().Check();
  const int other = open(index.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  struct flock range = dbf_test::LockRequest(F_WRLCK, {1'000'000'000, 1});
  ASSERT_EQ(fcntl(other, F_OFD_SETLK, &range), 0);
  const std::string before = dbf_test::ReadFileBytes(file.path);
  table.Edit();
  table.FieldByName("datei")->SetAsString("D:\\neu");
  try {
    table.Post();
    ADD_FAILURE() << "saved beside another holder of the index lock";
  } catch (const EAdsDatabaseError& refused) {
    EXPECT_EQ(refused.ACEErrorCode(), AE_LOCK_FAILED);
    EXPECT_EQ(refused.Message(), "vellamor: Fehler 5035: Der Index " + index +
                                     " ist von einem anderen Programm gesperrt; er wurde nicht "
                                     "geändert");
  }
  EXPECT_EQ(dbf_test::ReadFileBytes(file.path), before);
  EXPECT_EQ(table.State(), TDataSetState::dsEdit);
  range.l_type = F_UNLCK;
  ASSERT_EQ(fcntl(other, F_OFD_SETLK, &range), 0);
  close(other);
  table.Post();
  table.Indexes().Flush();
  EXPECT_EQ(Verdict(file, "a.ntx", NtxOrder::kBytes).rfind("ok 5 ", 0), 0u);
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
