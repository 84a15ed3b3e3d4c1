// Sharing the file with another program: a second session on the same file has its own engine
// handles and locks, which conflict with ours exactly as another program's would; one test
// checks that against a real second process, this test binary started again.
#include <gtest/gtest.h>

#include "ace.h"
#include "exceptions.h"
#include "table_fixture.h"

namespace dataset_test {
namespace {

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
  EXPECT_EQ(dbf_test::Trimmed(file.FieldInFile(0, 0)), "C:\\Daten\\1.PDF");

  other.table.Cancel();  // once released, the lock is ours
  file.table().Edit();
  EXPECT_EQ(file.table().State(), TDataSetState::dsEdit);
  // ... and now the other one is refused.
  EXPECT_THROW(other.table.Edit(), EAdsDatabaseError);
}

// This binary started again as the lock holder on `directory` (dataset_test_main.cpp), once it
// holds the lock.
class SecondProcess {
 public:
  explicit SecondProcess(const std::string& directory) : process_({"--lock-holder", directory}) {
    EXPECT_EQ(process_.FirstLine(), "L") << "the second process did not take the lock";
  }
  // Lets the second process release its lock and end; its exit code.
  int Finish() { return process_.Finish(); }

 private:
  dbf_test::SelfProcess process_;
};

TEST(Locking, ALockOfAnotherProcessRefusesEditUntilItIsReleased) {
  TableFile file(PathTable(1));
  SecondProcess holder(file.dir.Path());
  const std::string refused = FailureOf([&] { file.table().Edit(); });
  EXPECT_EQ(refused.rfind("vellamor: ", 0), 0u) << refused;
  EXPECT_EQ(file.table().State(), TDataSetState::dsBrowse);
  EXPECT_EQ(holder.Finish(), 0);
  file.table().Edit();
  EXPECT_EQ(file.table().State(), TDataSetState::dsEdit);
}

#ifndef _WIN32  // the holders are named from Linux's lock query; Windows has none
// A run that cannot begin raises the engine's text, which names what holds the lock, with the
// engine's code: another session's run, then another program's lock on the whole file (from 0 to
// the end, as programs other than Clipper take it).
TEST(Locking, ARefusedRunNamesWhatHoldsTheTable) {
  TableFile file(PathTable(1));
  const auto expectRefused = [&file](const std::string& text) {
    try {
      file.table().BeginRun();
      ADD_FAILURE() << "BeginRun took a lock held elsewhere";
    } catch (const EAdsDatabaseError& error) {
      EXPECT_EQ(error.ACEErrorCode(), static_cast<std::uint32_t>(AE_LOCK_FAILED));
      EXPECT_EQ(error.Message(), "vellamor: Fehler 5035: " + text);
    }
  };
  {
    TableSession other(file.dir.Path());
    other.table.BeginRun();
    expectRefused("Ein anderer Lauf bearbeitet die Tabelle " + file.path + " gerade");
  }
  const int foreign = open(file.path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(foreign, 0);
  struct flock whole = dbf_test::LockRequest(F_WRLCK, {0, 0});
  ASSERT_EQ(fcntl(foreign, F_OFD_SETLK, &whole), 0);
  expectRefused("Ein anderes Programm hat die ganze Tabelle " + file.path +
                " gesperrt (Dateisperre)");
  close(foreign);
  file.table().BeginRun();
  file.table().EndRun();
}
#endif

// What another program does to the current record of its session: NAME changed and saved.
void StoreName(TAdsTable& table, const std::string& name) {
  table.Edit();
  table.FieldByName("NAME")->SetAsString(name);
  table.Post();
}

TEST(Locking, PostKeepsFieldsThatAnotherProgramChangedBeforeOurLock) {
  TableFile file(PathTable(2));
  ASSERT_EQ(file.table().FieldByName("NAME")->AsString(), "name1");  // what the grid shows

  TableSession other(file.dir.Path());
  StoreName(other.table, "vom anderen");

  file.table().Edit();  // locks and reads again
  EXPECT_EQ(file.table().FieldByName("NAME")->AsString(), "vom anderen");
  file.table().FieldByName("datei")->SetAsString("D:\\Neu\\1.PDF");
  file.table().Post();

  EXPECT_EQ(dbf_test::Trimmed(file.FieldInFile(0, 0)), "D:\\Neu\\1.PDF");
  EXPECT_EQ(dbf_test::Trimmed(file.FieldInFile(0, 1)), "vom anderen");
  // The lock is released: the other program may edit the record again.
  other.table.Edit();
  EXPECT_EQ(other.table.FieldByName("datei")->AsString(), "D:\\Neu\\1.PDF");
}

// A cancelled edit leaves the record as it was read under the lock, not as it was shown before
// nor as the edit set it; with and without a field set before the Cancel.
TEST(Locking, ACancelledEditShowsTheRecordAsReadUnderTheLock) {
  for (const bool setBeforeCancel : {false, true}) {
    SCOPED_TRACE(setBeforeCancel ? "a field set" : "no field set");
    TableFile file(PathTable(1));
    ASSERT_EQ(file.table().FieldByName("NAME")->AsString(), "name1");  // what the grid shows

    TableSession other(file.dir.Path());
    StoreName(other.table, "vom anderen");

    file.table().Edit();
    if (setBeforeCancel) file.table().FieldByName("NAME")->SetAsString("verworfen");
    file.table().Cancel();
    EXPECT_EQ(file.table().FieldByName("NAME")->AsString(), "vom anderen");
    EXPECT_EQ(file.table().FieldByName("datei")->AsString(), "C:\\Daten\\1.PDF");
  }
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
