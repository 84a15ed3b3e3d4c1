// Moving through the table with the grid, and the grid following the table.
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <functional>

#include "grid_fixture.h"

namespace {

// The key cases below depend on this count: Ctrl+End expects record 40.
constexpr int kRecords = 40;

// Returns 0 when no row is current, which can't be mistaken for a record, as their numbers start
// at 1.
std::uint32_t CurrentRecordShown(const TDBGrid& grid) {
  const QModelIndex current = grid.currentIndex();
  return current.isValid() ? grid.GridModel()->RecordOfRow(current.row()) : 0;
}

TEST_F(GridTest, CurrentRowFollowsTheTable) {
  Open(NumberedTable(kRecords));
  for (const std::uint32_t record : {1u, 5u, 40u, 17u, 1u}) {
    table.SetRecNo(record);
    EXPECT_EQ(CurrentRecordShown(*grid), record);
  }
  table.Last();
  EXPECT_EQ(CurrentRecordShown(*grid), 40u);
  // The last record sits in the bottom row: with 10 rows shown, the top one is record 40 - 10 + 1
  // = 31.
  EXPECT_EQ(Model().TopRecord(), 40u - Model().rowCount() + 1);
  EXPECT_EQ(Cell(Model().rowCount() - 1, 0), "C:\\Daten\\A40.PDF");
}

TEST_F(GridTest, ClickingACellMakesItsRecordCurrent) {
  Open(NumberedTable(kRecords));
  ClickCell(3, 1);
  // The view starts at record 1, so row 3 holds record 4.
  EXPECT_EQ(table.RecNo(), 4u);
  EXPECT_EQ(grid->currentIndex(), Model().index(3, 1));
}

// The expected record is a function of the page size, because the number of rows that fit is known
// only once the grid is laid out.
struct KeyCase {
  const char* name;
  std::uint32_t from;
  int key;
  Qt::KeyboardModifiers modifiers;
  std::function<std::uint32_t(std::uint32_t page)> to;
  bool eof;
};
// GoogleTest finds this overload by argument type and prints the case's name in messages instead
// of its raw bytes.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class GridKeyTest : public GridTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(GridKeyTest, MovesTheTable) {
  const KeyCase& c = GetParam();
  Open(NumberedTable(kRecords));
  table.SetRecNo(c.from);
  Press(c.key, c.modifiers);
  const std::uint32_t expected = c.to(static_cast<std::uint32_t>(Model().PageRows()));
  EXPECT_EQ(table.RecNo(), expected);
  EXPECT_EQ(table.Eof(), c.eof);
  EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(CurrentRecordShown(*grid), expected);
}

// With a page of 10 rows, PageDown from record 1 expects 11 and PageUp from 30 expects 20. The
// names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Keys, GridKeyTest,
    ::testing::Values(
        KeyCase{"Down", 1, Qt::Key_Down, {}, [](auto) { return 2u; }, false},
        KeyCase{"Up", 3, Qt::Key_Up, {}, [](auto) { return 2u; }, false},
        KeyCase{"UpOnFirst", 1, Qt::Key_Up, {}, [](auto) { return 1u; }, false},
        KeyCase{"PageDown", 1, Qt::Key_PageDown, {}, [](auto page) { return 1 + page; }, false},
        KeyCase{"PageUp", 30, Qt::Key_PageUp, {}, [](auto page) { return 30 - page; }, false},
        KeyCase{"CtrlEnd", 5, Qt::Key_End, Qt::ControlModifier, [](auto) { return 40u; }, true},
        KeyCase{"CtrlHome", 30, Qt::Key_Home, Qt::ControlModifier, [](auto) { return 1u; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridTest, TabMovesFromCellToCellAndOnToTheNextRecord) {
  Open(NumberedTable(kRecords));
  table.SetRecNo(2);
  const struct {
    int key;
    std::uint32_t record;
    int column;
  } steps[] = {{Qt::Key_Tab, 2, 1},
               {Qt::Key_Tab, 2, 2},
               {Qt::Key_Tab, 3, 0},
               {Qt::Key_Backtab, 2, 2},
               {Qt::Key_Backtab, 2, 1}};
  // The steps build on one another: Tab past the last column, 2, goes to column 0 of record 3, and
  // Backtab returns from there to column 2 of record 2.
  for (const auto& step : steps) {
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier still set.
    Press(step.key, step.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_EQ(table.RecNo(), step.record);
    EXPECT_EQ(grid->currentIndex().column(), step.column);
    // Tab normally hands the focus to the next widget; here the grid must keep it.
    EXPECT_TRUE(grid->hasFocus());
  }
}

TEST_F(GridTest, ScrollBarAndWheelMoveTheViewNotTheCurrentRecord) {
  Open(NumberedTable(kRecords));
  table.SetRecNo(3);
  grid->RecordScrollBar()->setValue(20);
  EXPECT_EQ(table.RecNo(), 3u);
  EXPECT_EQ(Model().TopRecord(), 20u);
  EXPECT_EQ(Cell(0, 0), "C:\\Daten\\A20.PDF");
  // Record 3 lies above the view, which now starts at 20, so no row can be current.
  EXPECT_FALSE(grid->currentIndex().isValid());
  const QPoint inside = grid->viewport()->rect().center();
  // An angle delta of -120 is one notch of a common wheel, turned towards the user, which scrolls
  // down.
  QWheelEvent wheel(inside, grid->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(grid->viewport(), &wheel);
  EXPECT_GT(Model().TopRecord(), 20u);
  EXPECT_EQ(table.RecNo(), 3u);
  Press(Qt::Key_Right);  // a key brings the current record back into view
  EXPECT_EQ(CurrentRecordShown(*grid), 3u);
  // Right moves on from column 0 even though no cell was current while the record was out of view.
  EXPECT_EQ(grid->currentIndex().column(), 1);
  Press(Qt::Key_Down);
  EXPECT_EQ(table.RecNo(), 4u);
  EXPECT_EQ(CurrentRecordShown(*grid), 4u);
  // At this table size the bar's value is the number of the top record itself.
  EXPECT_EQ(grid->RecordScrollBar()->value(), static_cast<int>(Model().TopRecord()));
}

}  // namespace
