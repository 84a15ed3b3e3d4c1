// Editing in the grid: what reaches the file, checked with the independent reader.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "exceptions.h"
#include "grid_fixture.h"
#include "modal_answerer.h"

namespace {

// Each test writes a small table, opens it in the grid and acts on it, mostly with real mouse and
// key events. The outcome is then checked at up to three levels: the table's state, the cell the
// model shows, and the bytes read back from the file. Keeping these apart matters because text
// passes from the open editor to the record's field and from there to the file, and a test may
// stop at any of these stages. Rows count from 0 and records from 1, so row 1 is record 2.
constexpr int kDatei = 0;

enum class LeaveBy { kDownKey, kClickOnAnotherRow };

class GridPostTest : public GridTest, public ::testing::WithParamInterface<LeaveBy> {};

TEST_P(GridPostTest, TypingEditsAndMovingToAnotherRowPostsIt) {
  Open(NumberedTable(5));
  ClickCell(1, kDatei);
  Type("X:\\neu");
  EXPECT_EQ(table.State(), TDataSetState::dsEdit);
  if (GetParam() == LeaveBy::kDownKey) {
    Press(Qt::Key_Down);
  } else {
    ClickCell(2, 1);
  }
  EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
  // Both ways out end on record 3: Down goes one below record 2, and the click hits row 2.
  EXPECT_EQ(table.RecNo(), 3u);
  EXPECT_EQ(Cell(1, kDatei), "X:\\neu");
  const dbf_test::ReadTable file = ReadBack();
  ASSERT_EQ(file.records.size(), 5u);
  EXPECT_EQ(Trimmed(file.records[1].fields[0]), "X:\\neu");
  // The reader returns the field with its padding: the 6 typed characters must still fill all 40
  // bytes, or the fields behind would shift.
  EXPECT_EQ(file.records[1].fields[0].size(), 40u);
  // Another field of the same record and the record before it must come through the post
  // unchanged.
  EXPECT_EQ(Trimmed(file.records[1].fields[2]), "k2");
  EXPECT_EQ(Trimmed(file.records[0].fields[0]), "C:\\Daten\\A1.PDF");
}

INSTANTIATE_TEST_SUITE_P(Leaving, GridPostTest,
                         ::testing::Values(LeaveBy::kDownKey, LeaveBy::kClickOnAnotherRow),
                         [](const auto& info) {
                           // The returned text becomes part of the test's name, so it may hold
                           // only letters, digits and underscores and must differ between the
                           // cases.
                           return std::string(info.param == LeaveBy::kDownKey ? "DownKey"
                                                                              : "Click");
                         });

struct CancelCase {
  const char* name;
  bool enterFirst;  // commit the editor to the record before Escape
};
// GoogleTest finds this overload by argument type and prints the name in its messages instead of
// the struct's raw bytes.
void PrintTo(const CancelCase& c, std::ostream* out) { *out << c.name; }

class GridCancelTest : public GridTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(GridCancelTest, EscapeCancelsTheEdit) {
  Open(NumberedTable(5));
  ClickCell(1, kDatei);
  Type("X:\\neu");
  // Without Return the text is still only in the open editor when Escape arrives; with it, the
  // text is already in the record's field. One Escape must undo either.
  if (GetParam().enterFirst) Press(Qt::Key_Return);
  Press(Qt::Key_Escape);
  EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(grid->indexWidget(grid->currentIndex()), nullptr);  // no editor open
  EXPECT_EQ(Cell(1, kDatei), "C:\\Daten\\A2.PDF");
  // Moving on would post an edit that is still pending, so reading the file only after the move
  // also catches a cancel that merely restored the display.
  Press(Qt::Key_Down);
  EXPECT_EQ(Trimmed(ReadBack().records[1].fields[0]), "C:\\Daten\\A2.PDF");
}

INSTANTIATE_TEST_SUITE_P(Where, GridCancelTest,
                         ::testing::Values(CancelCase{"InTheEditor", false},
                                           CancelCase{"AfterEnter", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridTest, InsertKeyTypingAndMovingPostsANewLastRecord) {
  Open(NumberedTable(5));
  ClickCell(1, kDatei);
  Press(Qt::Key_Insert);
  EXPECT_EQ(table.State(), TDataSetState::dsInsert);
  ASSERT_EQ(Model().rowCount(), 6);
  // The new row comes last, at index 5, although Insert was pressed on row 1.
  EXPECT_EQ(grid->currentIndex().row(), 5);
  Type("N:\\neu");
  Press(Qt::Key_Up);
  EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(table.RecordCount(), 6u);
  EXPECT_EQ(Cell(5, kDatei), "N:\\neu");
  const dbf_test::ReadTable file = ReadBack();
  ASSERT_EQ(file.records.size(), 6u);
  // The count in the file's header is stored apart from the records, so an append has to update
  // both.
  EXPECT_EQ(file.headerRecordCount, 6u);
  EXPECT_EQ(Trimmed(file.records[5].fields[0]), "N:\\neu");
  EXPECT_EQ(Trimmed(file.records[4].fields[0]), "C:\\Daten\\A5.PDF");
}

TEST_F(GridTest, DownOnTheLastRowAppendsANewRecord) {
  Open(NumberedTable(5));
  // Down appends only where no record lies below, so the test first goes to the last one.
  Press(Qt::Key_End, Qt::ControlModifier);
  Press(Qt::Key_Down);
  EXPECT_EQ(table.State(), TDataSetState::dsInsert);
  EXPECT_EQ(table.RecNo(), 6u);
  EXPECT_EQ(grid->currentIndex().row(), Model().rowCount() - 1);
  Press(Qt::Key_Down);  // a new record left unchanged goes nowhere
  EXPECT_EQ(table.State(), TDataSetState::dsInsert);
  EXPECT_EQ(table.RecNo(), 6u);
}

struct FocusLossCase {
  const char* name;
  const char* typed;
  TDataSetState after;
  std::uint32_t rows;
};
void PrintTo(const FocusLossCase& c, std::ostream* out) { *out << c.name; }

class GridFocusLossTest : public GridTest, public ::testing::WithParamInterface<FocusLossCase> {};

TEST_P(GridFocusLossTest, NewRowLeftUnchangedIsDroppedWhenTheGridLosesTheFocus) {
  const FocusLossCase& c = GetParam();
  Open(NumberedTable(5));
  Press(Qt::Key_Insert);
  // An empty string sends no key at all, which leaves the inserted record unchanged.
  Type(c.typed);
  otherControl->setFocus();
  EXPECT_EQ(table.State(), c.after);
  EXPECT_EQ(static_cast<std::uint32_t>(Model().rowCount()), c.rows);
  // Five in both cases: losing the focus drops an untouched new row but does not post a changed
  // one, which stays as a sixth row in the grid only.
  EXPECT_EQ(ReadBack().records.size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Typed, GridFocusLossTest,
                         ::testing::Values(FocusLossCase{"Nothing", "", TDataSetState::dsBrowse, 5},
                                           FocusLossCase{"Something", "neu",
                                                         TDataSetState::dsInsert, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridTest, TextTypedBeforeTheFocusLeavesReachesTheRecord) {
  Open(NumberedTable(5));
  ClickCell(1, kDatei);
  Type("X:\\neu");
  // A click below the rows takes the focus from the editor to the grid; the editor stays.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(20, grid->viewport()->height() - 2));
  otherControl->setFocus();
  // Still dsEdit: the focus change hands the text to the field without posting the record.
  EXPECT_EQ(table.State(), TDataSetState::dsEdit);
  EXPECT_EQ(table.FieldByName("datei")->AsString(), "X:\\neu");
}

struct DeleteCase {
  const char* answer;
  bool deleted;
};
void PrintTo(const DeleteCase& c, std::ostream* out) { *out << c.answer; }

class GridDeleteTest : public GridTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(GridDeleteTest, CtrlDeleteAsksAndOkDeletes) {
  Open(NumberedTable(3));
  ClickCell(1, kDatei);
  {
    // The answerer must exist before the key press, because the question runs its own event loop
    // inside Press, which returns only after the answer.
    ModalAnswerer answerer(GetParam().answer);
    Press(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(answerer.Seen().size(), 1u);
  }
  const dbf_test::ReadTable file = ReadBack();
  // Deleting only marks a record in the file, so all three are still there and the mark is what
  // tells the answers apart.
  ASSERT_EQ(file.records.size(), 3u);
  EXPECT_EQ(file.records[1].Deleted(), GetParam().deleted);
  EXPECT_FALSE(file.records[0].Deleted());
  EXPECT_FALSE(file.records[2].Deleted());
  // The view keeps the deleted row too and shows it struck out; the current record stays at 2
  // either way.
  EXPECT_EQ(Model().index(1, 0).data(Qt::FontRole).value<QFont>().strikeOut(), GetParam().deleted);
  EXPECT_EQ(table.RecNo(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Answers, GridDeleteTest,
                         ::testing::Values(DeleteCase{"OK", true}, DeleteCase{"Abbrechen", false}),
                         [](const auto& info) {
                           return std::string(info.param.deleted ? "Ok" : "Abbrechen");
                         });

// The lengths in the editor and in the file can differ: a date takes 10 characters as "18.12.2026"
// but 8 bytes as "20261218".
struct EditorCase {
  const char* name;
  int column;
  const char* shown;
  int maxLength;
  const char* typed;
  const char* kept;    // what the editor holds of the typed text
  const char* inFile;  // what reaches the file
};

void PrintTo(const EditorCase& c, std::ostream* out) { *out << c.name; }

class GridEditorTest : public GridTest, public ::testing::WithParamInterface<EditorCase> {};

TEST_P(GridEditorTest, EditorShowsTheCellAndTakesNoMoreThanTheFieldHolds) {
  const EditorCase& c = GetParam();
  dbf_test::TableDef def;
  def.fields = {{"KURZ", 'C', 6}, {"DATUM", 'D', 8}};
  // The second record gives Down somewhere to go; on the last row it would append a record
  // instead.
  def.records = {{{"k1", "20261218"}}, {{"k2", "20261219"}}};
  Open(def);
  ClickCell(0, c.column);
  Press(Qt::Key_F2);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), c.shown);
  EXPECT_EQ(editor->maxLength(), c.maxLength);
  // Selecting everything makes the typed text replace the old one; a remaining "k1" would use up
  // two of the six places.
  editor->selectAll();
  Type(c.typed);
  // Keys beyond maxLength are dropped one by one: of the 13 characters in "01.02.2025xyz" the
  // first 10 stay, which leaves a valid date.
  EXPECT_EQ(editor->text(), c.kept);
  Press(Qt::Key_Down);
  // No trimming is needed, as both expected values fill their fields exactly, 6 and 8 bytes.
  EXPECT_EQ(ReadBack().records[0].fields[c.column], c.inFile);
}

INSTANTIATE_TEST_SUITE_P(Fields, GridEditorTest,
                         ::testing::Values(EditorCase{"Text", 0, "k1", 6, "abcdefghij", "abcdef",
                                                      "abcdef"},
                                           EditorCase{"Date", 1, "18.12.2026", 10, "01.02.2025xyz",
                                                      "01.02.2025", "20250201"}),
                         [](const auto& info) { return std::string(info.param.name); });

enum class StartBy { kTyping, kF2, kDoubleClick };

struct StartCase {
  const char* name;
  StartBy by;
  int column;
  bool opensEditor;
};
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class GridStartEditTest : public GridTest, public ::testing::WithParamInterface<StartCase> {
 protected:
  void Start(StartBy by, int column) {
    // Typing and F2 act on the current cell, so the click has to choose it first.
    ClickCell(0, column);
    switch (by) {
      case StartBy::kTyping:
        Type("Z");
        break;
      case StartBy::kF2:
        Press(Qt::Key_F2);
        break;
      case StartBy::kDoubleClick:
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                           grid->visualRect(Model().index(0, column)).center());
        break;
    }
  }
};

// NOTIZ is a memo field: shown, but not editable, so it does not even lock the record.
TEST_P(GridStartEditTest, StartsEditingOnlyWhereTheFieldCanBeModified) {
  const StartCase& c = GetParam();
  dbf_test::TableDef def;
  def.fields = {{"DATEI", 'C', 40}, {"NOTIZ", 'M', 10}};
  def.records = {{{"C:\\Daten\\A1.PDF", ""}}};
  Open(def);
  Start(c.by, c.column);
  EXPECT_EQ(table.State(), c.opensEditor ? TDataSetState::dsEdit : TDataSetState::dsBrowse);
  // The window's other control is a line edit as well, so this check relies on the click having
  // put the focus in the grid.
  EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr, c.opensEditor);
}

INSTANTIATE_TEST_SUITE_P(Ways, GridStartEditTest,
                         ::testing::Values(StartCase{"Typing", StartBy::kTyping, 0, true},
                                           StartCase{"F2", StartBy::kF2, 0, true},
                                           StartCase{"DoubleClick", StartBy::kDoubleClick, 0, true},
                                           StartCase{"TypingInMemo", StartBy::kTyping, 1, false},
                                           StartCase{"F2InMemo", StartBy::kF2, 1, false},
                                           StartCase{"DoubleClickInMemo", StartBy::kDoubleClick, 1,
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The grid leaves a refused text to the application's handler, which shows the field's error.
TEST_F(GridTest, TextTheFieldRefusesRaisesItsError) {
  Open(NumberedTable(3));
  ClickCell(0, 1);  // NR N(5)
  // Calling the model directly lets the exception reach EXPECT_THROW without passing through Qt's
  // event delivery.
  EXPECT_THROW(Model().setData(Model().index(0, 1), "abc"), EDatabaseError);
  // The number is stored right-aligned in its 5 bytes, so the untouched value is four spaces and
  // "1".
  EXPECT_EQ(ReadBack().records[0].fields[1], "    1");
}

TEST_F(GridTest, WithoutAutoEditTypingChangesNothing) {
  // With AutoEdit off a key press must not put the table into dsEdit, so no editor opens and the
  // letter is lost.
  source.AutoEdit = false;
  Open(NumberedTable(3));
  ClickCell(0, kDatei);
  Type("X");
  EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(grid->indexWidget(grid->currentIndex()), nullptr);  // no editor open
  EXPECT_EQ(Cell(0, kDatei), "C:\\Daten\\A1.PDF");
}

}  // namespace
