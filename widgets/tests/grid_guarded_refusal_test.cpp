// A text the field refuses, typed into the grid: the error reaches the application's error box
// once, and the text stays in the editor, on the same record, to be corrected.
#include <QLineEdit>
#include <QTest>

#include "grid_fixture.h"
#include "modal_answerer.h"

namespace {

constexpr int kNr = 1;  // NR N(5)

enum class LeaveBy { kDownKey, kTabKey, kEnterKey, kClickOnAnotherRow };

struct LeaveCase {
  const char* name;
  LeaveBy by;
};
void PrintTo(const LeaveCase& c, std::ostream* out) { *out << c.name; }

class GridRefusalTest : public GridTest, public ::testing::WithParamInterface<LeaveCase> {
 protected:
  void Leave(LeaveBy by) {
    switch (by) {
      case LeaveBy::kDownKey:
        Press(Qt::Key_Down);
        break;
      case LeaveBy::kTabKey:
        Press(Qt::Key_Tab);
        break;
      case LeaveBy::kEnterKey:
        Press(Qt::Key_Return);
        QCoreApplication::processEvents();  // the editor commits after its own key handling
        break;
      case LeaveBy::kClickOnAnotherRow:
        ClickCell(2, 0);
        break;
    }
  }
  // After a box the window must be active again for keys to reach the editor.
  void FocusEditor() {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Editor()->setFocus();
  }
  QLineEdit* Editor() const {
    return qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
  }
};

TEST_P(GridRefusalTest, ShowsOneErrorAndKeepsTheTextInTheEditor) {
  Open(NumberedTable(3));
  ClickCell(0, kNr);
  Type("xyz");
  const ModalAnswerer boxes;                                // every error box answered with OK
  for (std::size_t attempt = 1; attempt <= 2; ++attempt) {  // the second try must fail the same way
    FocusEditor();
    Leave(GetParam().by);
    ASSERT_EQ(boxes.Seen().size(), attempt);
    const QString& text = boxes.Seen().back().text;
    EXPECT_TRUE(text.contains("'xyz'")) << text.toStdString();
    EXPECT_TRUE(text.contains("NR")) << text.toStdString();
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "xyz");
    EXPECT_EQ(table.RecNo(), 1u);
    EXPECT_EQ(table.State(), TDataSetState::dsEdit);
  }
  // Corrected, the text goes to the file with the next move.
  FocusEditor();
  Editor()->selectAll();
  Type("7");
  Press(Qt::Key_Down);
  EXPECT_EQ(boxes.Seen().size(), 2u);
  EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(ReadBack().records[0].fields[kNr], "    7");
}

INSTANTIATE_TEST_SUITE_P(Leaving, GridRefusalTest,
                         ::testing::Values(LeaveCase{"DownKey", LeaveBy::kDownKey},
                                           LeaveCase{"TabKey", LeaveBy::kTabKey},
                                           LeaveCase{"EnterKey", LeaveBy::kEnterKey},
                                           LeaveCase{"Click", LeaveBy::kClickOnAnotherRow}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
