// The grid's columns, rows, marks and model consistency.
#include <QAbstractItemModelTester>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <algorithm>

#include "grid_fixture.h"
#include "modal_answerer.h"

namespace {

// The model hands the mark out as an int inside a QVariant, hence the cast back to the enum.
DbGridIndicator IndicatorOf(const DbGridModel& model, int row) {
  return static_cast<DbGridIndicator>(
      model.headerData(row, Qt::Vertical, DbGridModel::IndicatorRole).toInt());
}

// The counts are checked twice: before anything was opened, and after a close, where columns left
// over from the open table would show up.
TEST_F(GridTest, ClosedTableShowsNoColumnsAndNoRows) {
  EXPECT_EQ(Model().columnCount(), 0);
  EXPECT_EQ(Model().rowCount(), 0);
  Open(NumberedTable(3));
  table.Close();
  EXPECT_EQ(Model().columnCount(), 0);
  EXPECT_EQ(Model().rowCount(), 0);
}

// The parameter is the number of records in the table.
class GridOpenTest : public GridTest, public ::testing::WithParamInterface<int> {};

TEST_P(GridOpenTest, ShowsOneColumnPerFieldAndTheRowsThatFit) {
  const int records = GetParam();
  Open(NumberedTable(records));
  ASSERT_EQ(Model().columnCount(), 3);
  const QStringList titles = {"DATEI", "NR", "KURZ"};
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(Model().headerData(column, Qt::Horizontal).toString(), titles[column]);
  }
  // Sized from the field widths: DATEI C(40) is far wider than KURZ C(6).
  EXPECT_GT(grid->columnWidth(0), 4 * grid->columnWidth(2));

  const int rowHeight = grid->verticalHeader()->defaultSectionSize();
  const int page = Model().PageRows();
  // PageRows() counts whole rows only: that many fit the viewport and one more does not. With rows
  // of 17 pixels in a viewport of 100, the page would be 5, since 5 rows take 85 pixels and 6 take
  // 102.
  EXPECT_GE(page, 5);
  EXPECT_LE(page * rowHeight, grid->viewport()->height());
  EXPECT_GT((page + 1) * rowHeight, grid->viewport()->height());
  EXPECT_EQ(Model().rowCount(), std::min(records, page));
  // An empty table has no cell to read and no current row to mark.
  if (records == 0) return;
  EXPECT_EQ(Cell(0, 0), "C:\\Daten\\A1.PDF");
  EXPECT_EQ(Cell(0, 1), "1");
  // Rows count from 0 and records from 1, so while the view starts at the first record the last
  // row shows the record numbered rowCount(): with 3 records, row 2 reads "k3".
  EXPECT_EQ(Cell(Model().rowCount() - 1, 2), "k" + QString::number(Model().rowCount()));
  EXPECT_EQ(grid->currentIndex().row(), 0);
  EXPECT_EQ(IndicatorOf(Model(), 0), DbGridIndicator::Current);
}

// Zero records leave the grid empty, and 3 are fewer than a page, which the test requires to be at
// least 5 rows.
INSTANTIATE_TEST_SUITE_P(Sizes, GridOpenTest, ::testing::Values(0, 3, 100),
                         [](const auto& info) { return std::to_string(info.param) + "Records"; });

TEST_F(GridTest, TakesTheWindowsFont) {
  const QFont font = grid->font();
  EXPECT_EQ(font.family(), "Tahoma");
  EXPECT_EQ(font.pixelSize(), 11);
  EXPECT_EQ(grid->horizontalHeader()->font(), font);
}

TEST_F(GridTest, DeletedRecordsAreGreyedAndStruckThrough) {
  dbf_test::TableDef def = NumberedTable(3);
  // Index 1 of the definition is record 2, shown in row 1.
  def.records[1].deleted = true;
  Open(def);
  for (int row = 0; row < 3; ++row) {
    const bool deleted = row == 1;
    const QModelIndex cell = Model().index(row, 0);
    EXPECT_EQ(cell.data(Qt::FontRole).value<QFont>().strikeOut(), deleted) << row;
    // An invalid foreground means that the model sets no colour and the view uses its own.
    EXPECT_EQ(cell.data(Qt::ForegroundRole).isValid(), deleted) << row;
  }
}

TEST_F(GridTest, IndicatorMarksTheCurrentRecordsState) {
  Open(NumberedTable(3));
  table.SetRecNo(2);
  EXPECT_EQ(IndicatorOf(Model(), 0), DbGridIndicator::None);
  EXPECT_EQ(IndicatorOf(Model(), 1), DbGridIndicator::Current);
  table.Edit();
  EXPECT_EQ(IndicatorOf(Model(), 1), DbGridIndicator::Editing);
  table.Cancel();
  table.Insert();
  ASSERT_EQ(Model().rowCount(), 4);  // the new record after the last
  EXPECT_EQ(IndicatorOf(Model(), 3), DbGridIndicator::Inserting);
  // While the new record is being inserted it alone is current, so record 2 loses its mark until
  // the cancel brings it back.
  EXPECT_EQ(IndicatorOf(Model(), 1), DbGridIndicator::None);
  table.Cancel();
  EXPECT_EQ(Model().rowCount(), 3);
  EXPECT_EQ(IndicatorOf(Model(), 1), DbGridIndicator::Current);
}

// The dark pixels of a row's indicator section, as a string: empty when nothing is drawn.
QString IndicatorPixels(QHeaderView& header, int row) {
  // Grabbing renders the header off screen, so the test sees what is painted and not just what the
  // model reports.
  const QImage image = header.grab().toImage();
  QString pixels;
  const int top = header.sectionViewportPosition(row);
  for (int y = top; y < top + header.sectionSize(row); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Grey values run from 0 to 255, and those below 100 count as dark. Storing y relative to
      // the section's top makes marks drawn in different rows comparable.
      if (qGray(image.pixel(x, y)) < 100) pixels += QString("%1,%2;").arg(x).arg(y - top);
    }
  }
  return pixels;
}

TEST_F(GridTest, IndicatorDrawsADifferentMarkForEachState) {
  Open(NumberedTable(3));
  table.SetRecNo(2);
  QHeaderView& header = *grid->verticalHeader();
  // A row that isn't current must give an empty string, which also shows that the header's
  // background and lines stay above the darkness limit.
  EXPECT_TRUE(IndicatorPixels(header, 0).isEmpty());
  const QString browsing = IndicatorPixels(header, 1);
  table.Edit();
  const QString editing = IndicatorPixels(header, 1);
  table.Cancel();
  table.Insert();
  // The inserted record is in row 3, after the three existing ones.
  const QString inserting = IndicatorPixels(header, 3);
  EXPECT_TRUE(IndicatorPixels(header, 1).isEmpty());
  for (const QString& mark : {browsing, editing, inserting}) EXPECT_FALSE(mark.isEmpty());
  EXPECT_NE(browsing, editing);
  EXPECT_NE(browsing, inserting);
  EXPECT_NE(editing, inserting);
}

TEST_F(GridTest, ModelStaysConsistentThroughOpenScrollEditInsertDeleteClose) {
  // The tester is attached before the table opens so that it follows every change from the empty
  // model on. In Fatal mode the first inconsistency ends the program.
  QAbstractItemModelTester tester(&Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  Open(NumberedTable(40));
  grid->RecordScrollBar()->setValue(20);
  table.Last();
  table.First();
  ClickCell(2, 0);
  Type("X");
  Press(Qt::Key_Down);  // posts the edit
  Press(Qt::Key_Insert);
  Type("neu");
  Press(Qt::Key_Up);  // posts the new record
  Press(Qt::Key_End, Qt::ControlModifier);
  Press(Qt::Key_Down);  // appends
  Press(Qt::Key_Escape);
  {
    // The answerer must exist before the key is pressed, because the confirmation runs its own
    // event loop and the press returns only once it is answered, here with the default "OK".
    ModalAnswerer answerer;
    Press(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(answerer.Seen().size(), 1u);
  }
  table.Refresh();
  grid->resize(559, 300);  // room for more rows
  // Lets the event loop handle what the resize queued before the table closes.
  QTest::qWait(0);
  table.Close();
  EXPECT_EQ(Model().rowCount(), 0);
}

}  // namespace
