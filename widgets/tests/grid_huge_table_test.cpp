// The record scroll bar over more records than an int counts: a table whose header and size hold
// 3,000,000,000 records (a sparse file: its records cost no disk and read as zero bytes). The bar
// has a thumb, and dragging it to the end and to the middle shows the records there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QScrollBar>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "grid_fixture.h"

namespace {

constexpr std::uint32_t kRecords = 3'000'000'000u;

// vellamor.dbf with one C(1) field, its header claiming kRecords, the file long enough for them.
void WriteSparseTable(const dbf_test::TempDir& dir) {
  dbf_test::TableDef def;
  def.fields = {{"K", 'C', 1}};
  std::string bytes = dbf_test::BuildDbf(def);
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((kRecords >> (8 * i)) & 0xFF);
  const unsigned headerLength =
      static_cast<std::uint8_t>(bytes[8]) | static_cast<std::uint8_t>(bytes[9]) << 8;
  bytes.resize(headerLength);
  const std::string path = dir.File("vellamor.dbf");
  dbf_test::WriteFileBytes(path, bytes);
  ASSERT_EQ(truncate(path.c_str(), headerLength + std::uint64_t{kRecords} * 2), 0);
}

class GridHugeTableTest : public GridTest {
 protected:
  void SetUp() override {
    WriteSparseTable(dir);
    connection.SetConnectPath(dir.Path());
    connection.Connect();
    table.Open();
    bar = grid->RecordScrollBar();
    rows = static_cast<std::uint32_t>(Model().rowCount());
    ASSERT_EQ(Model().RowsTotal(), kRecords);
    ASSERT_GT(rows, 0u);
  }
  // Drags the thumb to `value` as the mouse does, through the slider's moves.
  void DragTo(int value) {
    bar->setSliderDown(true);
    bar->setSliderPosition(value);
    bar->setSliderDown(false);
  }

  QScrollBar* bar = nullptr;
  std::uint32_t rows = 0;
};

TEST_F(GridHugeTableTest, TheBarHasAThumbAndReachesTheEndAndTheMiddle) {
  EXPECT_EQ(bar->minimum(), 1);
  EXPECT_GT(bar->maximum(), bar->minimum()) << "no room for a thumb";
  EXPECT_GT(bar->pageStep(), 0);
  EXPECT_EQ(bar->value(), 1);

  DragTo(bar->maximum());
  const std::uint32_t lastTop = kRecords - rows + 1;
  EXPECT_EQ(Model().TopRecord(), lastTop);
  EXPECT_EQ(Model().RecordOfRow(static_cast<int>(rows) - 1), kRecords);
  EXPECT_EQ(table.RecNo(), 1u) << "the bar moves the view, not the current record";

  // Each step of the bar stands for at most two records here.
  DragTo(bar->maximum() / 2);
  const auto middle = static_cast<std::int64_t>(Model().TopRecord());
  EXPECT_LE(std::llabs(middle - static_cast<std::int64_t>(lastTop / 2)), 2) << middle;

  DragTo(bar->minimum());
  EXPECT_EQ(Model().TopRecord(), 1u);
}

TEST_F(GridHugeTableTest, CtrlEndPutsTheThumbAtTheEnd) {
  // RecordScrollBar() sets the bar as the event loop would after the keys.
  Press(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(table.RecNo(), kRecords);
  EXPECT_EQ(grid->RecordScrollBar()->value(), bar->maximum());
  Press(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(grid->RecordScrollBar()->value(), bar->minimum());
}

}  // namespace
