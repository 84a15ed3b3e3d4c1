// BatchWriter and TAdsTable::FollowWrites: records rewritten beside the cursor tell the
// controls nothing and leave the table where it stands; the follow moves it and tells them once;
// the writer checks the indexes as a Post does, refuses what a Post refuses, and leaves no lock.
#include "batch_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data_source.h"
#include "exceptions.h"
#include "field.h"
#include "table_fixture.h"

namespace dataset_test {
namespace {

TEST(BatchWriter, WritesBesideTheCursorUntilTheTableFollows) {
  TableFile file(PathTable(4));
  TAdsTable& table = file.table();
  TField& datei = *table.FieldByName("DATEI");
  table.Next();  // record 2, read
  ASSERT_EQ(datei.AsString(), R"(C:\Daten\2.PDF)");
  EventLog log(table);
  {
    BatchWriter writer(table);
    for (std::uint32_t recno : {2u, 3u}) {
      const std::string_view record = writer.Lock(recno);
      EXPECT_EQ(datei.AnsiTextOf(record), R"(C:\Daten\)" + std::to_string(recno) + ".PDF");
      writer.Write(datei, R"(D:\)" + std::to_string(recno));
    }
    writer.Lock(4);
    writer.Unlock();
  }
  EXPECT_EQ(log.events, Events{});
  EXPECT_EQ(table.RecNo(), 2u);
  EXPECT_EQ(table.State(), TDataSetState::dsBrowse);

  table.FollowWrites(3);
  EXPECT_EQ(log.events, Events{TDataEvent::deDataSetChanged});
  EXPECT_EQ(table.RecNo(), 3u);
  EXPECT_FALSE(table.Eof());
  EXPECT_EQ(datei.AsString(), R"(D:\3)");
  table.FollowWrites(5);
  EXPECT_EQ(table.RecNo(), 4u);
  EXPECT_TRUE(table.Eof()) << "behind the last record";
  table.Prior();
  table.Prior();
  EXPECT_EQ(datei.AsString(), R"(D:\2)") << "the table's copy of its first record stayed";

  const dbf_test::ReadTable read = file.Read();
  EXPECT_EQ(dbf_test::Trimmed(read.records[1].fields[0]), R"(D:\2)");
  EXPECT_EQ(dbf_test::Trimmed(read.records[2].fields[0]), R"(D:\3)");
  EXPECT_EQ(dbf_test::Trimmed(read.records[3].fields[0]), R"(C:\Daten\4.PDF)");
  // Every lock let go: another program takes each record.
  TableSession other(file.dir.Path());
  for (int recno = 1; recno <= 4; ++recno) {
    other.table.SetRecNo(static_cast<std::uint32_t>(recno));
    other.table.Edit();
    other.table.Cancel();
  }
}

TEST(BatchWriter, RefusesWhatAPostRefusesAndLetsTheLockGo) {
  TableFile file(PathTable(2));
  TAdsTable& table = file.table();
  TField& datei = *table.FieldByName("DATEI");
  TableFile second(PathTable(1));
  TField& other = *second.table().FieldByName("DATEI");
  BatchWriter writer(table);
  const auto refused = [&](const std::function<void()>& write) {
    writer.Lock(1);
    EXPECT_NE(FailureOf(write), "");
    writer.Lock(1);  // the failure let the lock go
    writer.Unlock();
  };
  refused([&] { writer.Write(datei, std::string(121, 'x')); });
  refused([&] { writer.Write(other, "x"); });
  table.Edit();
  EXPECT_NE(FailureOf([&] { writer.Lock(1); }), "") << "the table's own edit holds it";
  table.Cancel();
  EXPECT_EQ(dbf_test::Trimmed(file.Read().records[0].fields[0]), R"(C:\Daten\1.PDF)");
}

}  // namespace
}  // namespace dataset_test
