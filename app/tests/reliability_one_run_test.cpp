// Two instances of the tool on one table: while one runs "Starten", the other's "Starten" refuses
// to begin (a second walk behind the first would replace twice where the new text holds the old
// one), and its grid edits, record locks and the other programs go on as before.
#include <gtest/gtest.h>

#include <string>

#include "ads_table.h"
#include "field.h"
#include "reliability_support.h"

namespace reliability {
namespace {

TEST(ReliabilityOneRun, ASecondRunRefusesToStartWhileTheFirstGoesOn) {
  constexpr std::uint32_t kRecords = 6;
  const PathTableFile file(kRecords);
  ChildProcess first({"hold-run", file.Directory()});
  ASSERT_EQ(first.ReadLine(), "running");
  Window window;
  ASSERT_TRUE(window.Check(file.Directory()).empty());

  EXPECT_EQ(
      OnlyBoxText(window.Start()),
      QString::fromStdString("vellamor: Fehler 5035: Ein anderer Lauf bearbeitet die Tabelle " +
                             file.Path() + " gerade."));
  EXPECT_EQ(CheckPaths(file).rewritten, 0u);
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
  EXPECT_EQ(FirstLockedRecord(file), 0u) << "a refused run holds no record";

  // Saving a record is no run: it goes on as usual.
  TAdsTable& table = Table(window.Form());
  table.SetRecNo(2);
  table.Edit();
  table.FieldByName("NR")->SetAsString("42");
  table.Post();
  const PathCheck edited = CheckPaths(file, false);
  EXPECT_EQ(edited.nrValues.at(1), 42u);
  EXPECT_EQ(edited.rewritten, 0u);

  first.WriteLine("end");
  ASSERT_EQ(first.ReadLine(), "ended");
  table.SetRecNo(1);
  EXPECT_EQ(FirstLine(OnlyBoxText(window.Start())), "fertig");
  EXPECT_EQ(CheckPaths(file, false).rewritten, kRecords);
  // The first instance's run after ours finds nothing more to change, and neither does ours.
  ChildProcess again({"rewrite", file.Directory()});
  ASSERT_EQ(again.ReadLine(), "running");
  ASSERT_EQ(again.ReadLine(), "done");
  EXPECT_EQ(again.Wait(), 0);
  EXPECT_EQ(CheckPaths(file, false).rewritten, kRecords);
}

TEST(ReliabilityOneRun, ARunReleasesItsLockOnEveryWayOut) {
  const PathTableFile file(4);
  Window window;
  ASSERT_TRUE(window.Check(file.Directory()).empty());
  // A run that stops at its first record (the new path is too long for the field) ...
  const QString tooLong(static_cast<qsizetype>(kPathWidth) + 1, u'x');
  EXPECT_TRUE(OnlyBoxText(window.Start(kOldText, tooLong)).contains("Datensatz 1"));
  // ... leaves the table to the next run, in another instance as well as in this one.
  ChildProcess other({"hold-run", file.Directory()});
  ASSERT_EQ(other.ReadLine(), "running");
  other.WriteLine("end");
  ASSERT_EQ(other.ReadLine(), "ended");
  EXPECT_EQ(FirstLine(OnlyBoxText(window.Start())), "fertig");
  EXPECT_EQ(CheckPaths(file).rewritten, 4u);
}

}  // namespace
}  // namespace reliability
