// Sharing the file with another program: a second session on the same file has its own engine
// handles and locks, which conflict with ours exactly as another program's would.
#include <gtest/gtest.h>

#include "exceptions.h"
#include "table_fixture.h"

namespace dataset_test {
namespace {

std::string Trimmed(const std::string& bytes) {
  return bytes.substr(0, bytes.find_last_not_of(' ') + 1);
}

TEST(Locking, EditOfARecordLockedElsewhereFailsWithTheEngineTextAndStaysBrowsing) {
  TableFile file(PathTable(2));
  TableSession other(file.dir.Path());
  other.table.Edit();  // holds the lock of record 1

  try {
    file.table().Edit();
    FAIL() << "Edit took a lock held elsewhere";
  } catch (const EAdsDatabaseError& error) {
    EXPECT_EQ(error.ACEErrorCode(), static_cast<std::uint32_t>(AE_LOCK_FAILED));
    EXPECT_EQ(error.Message().rfind("vellamor: ", 0), 0u) << error.Message();
    EXPECT_GT(error.Message().size(), std::string("vellamor: ").size());
  }
  EXPECT_EQ(file.table().State(), TDataSetState::dsBrowse);
  EXPECT_EQ(file.table().RecNo(), 1u);
  EXPECT_EQ(file.table().FieldByName("datei")->AsString(), "C:\\Daten\\1.PDF");
  EXPECT_EQ(Trimmed(file.FieldAsStored(0, 0)), "C:\\Daten\\1.PDF");

  other.table.Cancel();  // once released, the lock is ours
  file.table().Edit();
  EXPECT_EQ(file.table().State(), TDataSetState::dsEdit);
  // ... and now the other one is refused.
  EXPECT_THROW(other.table.Edit(), EAdsDatabaseError);
}

TEST(Locking, PostKeepsFieldsThatAnotherProgramChangedBeforeOurLock) {
  TableFile file(PathTable(2));
  ASSERT_EQ(file.table().FieldByName("NAME")->AsString(), "name1");  // what the grid shows

  TableSession other(file.dir.Path());
  other.table.Edit();
  other.table.FieldByName("NAME")->SetAsString("vom anderen");
  other.table.Post();

  file.table().Edit();  // locks and reads again
  EXPECT_EQ(file.table().FieldByName("NAME")->AsString(), "vom anderen");
  file.table().FieldByName("datei")->SetAsString("D:\\Neu\\1.PDF");
  file.table().Post();

  EXPECT_EQ(Trimmed(file.FieldAsStored(0, 0)), "D:\\Neu\\1.PDF");
  EXPECT_EQ(Trimmed(file.FieldAsStored(0, 1)), "vom anderen");
  // The lock is released: the other program may edit the record again.
  other.table.Edit();
  EXPECT_EQ(other.table.FieldByName("datei")->AsString(), "D:\\Neu\\1.PDF");
}

TEST(Locking, RecordsThatAnotherProgramAppendsShowAfterRefresh) {
  TableFile file(PathTable(0));
  EXPECT_TRUE(file.table().Eof());

  TableSession other(file.dir.Path());
  other.table.Append();
  other.table.FieldByName("datei")->SetAsString("C:\\Neu.PDF");
  other.table.Post();

  EXPECT_EQ(file.table().RecordCount(), 1u);  // always fresh
  file.table().Refresh();
  EXPECT_FALSE(file.table().Eof());
  EXPECT_EQ(file.table().RecNo(), 1u);
  EXPECT_EQ(file.table().FieldByName("datei")->AsString(), "C:\\Neu.PDF");

  other.table.Append();
  other.table.FieldByName("datei")->SetAsString("C:\\Zweite.PDF");
  other.table.Post();
  file.table().Refresh();
  EXPECT_EQ(file.table().DisplayTextAt(2, *file.table().FieldByName("datei")), "C:\\Zweite.PDF");
  file.table().Next();
  EXPECT_EQ(file.table().RecNo(), 2u);
}

}  // namespace
}  // namespace dataset_test
