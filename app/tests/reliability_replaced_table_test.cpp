// The table file replaced under the window after "Prüfung": renamed over by a sync client after a
// hard-link snapshot of the directory, deleted (the snapshot keeping it), or `vellamor.dbf` a
// symlink that is re-pointed. A grid save and "Starten" must then refuse with the error box
// instead of writing into the old file (which lives on in the snapshot, where nobody looks), and
// keep refusing until the next start of the program; "fertig" never shows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>

#include "ads_table.h"
#include "db_grid.h"
#include "db_grid_model.h"
#include "field.h"
#include "reliability_support.h"

namespace reliability {
namespace {

struct Replacement {
  const char* name;
  void (*before)(const PathTableFile& file);  // before "Prüfung"
  void (*after)(const PathTableFile& file);   // after it
  const char* orphan;  // where the opened file lives on, relative to the table's directory
};

void PrintTo(const Replacement& r, std::ostream* os) { *os << r.name; }

std::string InDirectory(const PathTableFile& file, const std::string& name) {
  return file.Directory() + "/" + name;
}

void Nothing(const PathTableFile&) {}

void Snapshot(const PathTableFile& file) {
  ASSERT_EQ(mkdir(InDirectory(file, "snapshot").c_str(), 0755), 0);
  ASSERT_EQ(link(file.Path().c_str(), InDirectory(file, "snapshot/vellamor.dbf").c_str()), 0);
}

void TableThroughSymlink(const PathTableFile& file) {
  ASSERT_EQ(std::rename(file.Path().c_str(), InDirectory(file, "a.dbf").c_str()), 0);
  ASSERT_EQ(symlink("a.dbf", file.Path().c_str()), 0);
}

void RenameAnotherTableOver(const PathTableFile& file) {
  const std::string replacement = file.Path() + ".new";
  dbf_test::WriteFileBytes(replacement, dbf_test::BuildDbf(PathTable(file.Records())));
  ASSERT_EQ(std::rename(replacement.c_str(), file.Path().c_str()), 0);
}

void SnapshotThenReplace(const PathTableFile& file) {
  Snapshot(file);
  RenameAnotherTableOver(file);
}

void SnapshotThenDelete(const PathTableFile& file) {
  Snapshot(file);
  ASSERT_EQ(unlink(file.Path().c_str()), 0);
}

void RepointSymlink(const PathTableFile& file) {
  dbf_test::WriteFileBytes(InDirectory(file, "b.dbf"),
                           dbf_test::BuildDbf(PathTable(file.Records())));
  ASSERT_EQ(unlink(file.Path().c_str()), 0);
  ASSERT_EQ(symlink("b.dbf", file.Path().c_str()), 0);
}

const Replacement kReplacements[] = {
    {"RenamedOverAfterHardLinkSnapshot", Nothing, SnapshotThenReplace, "snapshot/vellamor.dbf"},
    {"DeletedAfterHardLinkSnapshot", Nothing, SnapshotThenDelete, "snapshot/vellamor.dbf"},
    {"SymlinkRepointed", TableThroughSymlink, RepointSymlink, "a.dbf"},
};

std::string BytesIfAny(const std::string& path) {
  return access(path.c_str(), F_OK) == 0 ? dbf_test::ReadFileBytes(path) : "";
}

bool SaysReplaced(const QString& shown) {
  return shown.startsWith("vellamor: ") && shown.contains("ersetzt") &&
         shown.contains("steht nicht in ihr");
}

class ReliabilityReplacedTableTest : public testing::TestWithParam<Replacement> {
 protected:
  void SetUp() override {
    GetParam().before(file_);
    ASSERT_TRUE(window_.Check(file_.Directory()).empty());
    orphanBefore_ = dbf_test::ReadFileBytes(file_.Path());
    GetParam().after(file_);
    namedBefore_ = BytesIfAny(file_.Path());
    // A user's edit follows "Prüfung" after a pause; the check before a write is due after 100 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }

  // Types `text` into the grid's cell of `record` in column NAME, then presses Down, which saves
  // the record; the texts of the boxes that came up.
  std::vector<SeenModal> EditNameAndPressDown(std::uint32_t record, const QString& text) {
    TDBGrid* grid = RecordGrid(window_.Form());
    DbGridModel* model = grid->GridModel();
    int column = 0;
    while (model->FieldOfColumn(column)->FieldName() != "NAME") ++column;
    const QRect cell = grid->visualRect(model->index(model->RowOfRecord(record), column));
    ModalAnswerer answerer;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    for (const QChar ch : text) QTest::keyClick(window_.Form().focusWidget(), ch.toLatin1());
    QTest::keyClick(window_.Form().focusWidget(), Qt::Key_Down);
    return answerer.Seen();
  }

  // Neither the file the path names now nor the old one received a byte.
  void ExpectNothingWritten() {
    EXPECT_EQ(BytesIfAny(file_.Path()), namedBefore_);
    const std::string orphan = InDirectory(file_, GetParam().orphan);
    EXPECT_EQ(dbf_test::ReadFileBytes(orphan), orphanBefore_) << "written into " << orphan;
    const dbf_test::ReadTable read = dbf_test::ReadWithIndependentReader(orphan);
    ASSERT_EQ(read.records.size(), file_.Records());
    for (std::uint32_t i = 1; i <= file_.Records(); ++i) {
      EXPECT_EQ(dbf_test::Trimmed(read.records[i - 1].fields[0]), "R" + std::to_string(i));
      EXPECT_EQ(dbf_test::Trimmed(read.records[i - 1].fields[1]),
                dbf_test::EncodeOem850(OldPath(i)));
    }
  }

  const PathTableFile file_{5};
  Window window_;
  std::string orphanBefore_;
  std::string namedBefore_;
};

TEST_P(ReliabilityReplacedTableTest, GridSaveShowsTheErrorAndFurtherSavesAreRefused) {
  const QString shown = OnlyBoxText(EditNameAndPressDown(2, "neu"));
  EXPECT_TRUE(SaysReplaced(shown)) << shown.toStdString();
  // Until the next start: another save, and a run, meet the same refusal.
  Table(window_.Form()).Cancel();
  // The record's lock is refused now, so each key that would begin the edit says so.
  const std::vector<SeenModal> again = EditNameAndPressDown(3, "neu");
  EXPECT_FALSE(again.empty());
  for (const SeenModal& box : again) EXPECT_TRUE(SaysReplaced(box.text)) << box.text.toStdString();
  Table(window_.Form()).Cancel();
  const QString run = OnlyBoxText(window_.Start());
  EXPECT_TRUE(SaysReplaced(run)) << run.toStdString();
  ExpectNothingWritten();
}

TEST_P(ReliabilityReplacedTableTest, StartenShowsTheErrorNotFertig) {
  const QString shown = OnlyBoxText(window_.Start());
  EXPECT_TRUE(SaysReplaced(shown)) << shown.toStdString();
  ExpectNothingWritten();
}

INSTANTIATE_TEST_SUITE_P(Replaced, ReliabilityReplacedTableTest, testing::ValuesIn(kReplacements),
                         [](const testing::TestParamInfo<Replacement>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace reliability
