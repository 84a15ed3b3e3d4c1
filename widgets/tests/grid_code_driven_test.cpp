// The grid while code, not the user, drives the table (as the rewrite run does): what a step of
// the current record costs the view, and text left in an open cell editor when code posts.
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "exceptions.h"
#include "grid_fixture.h"

namespace {

constexpr int kNr = 1;    // NR N(5)
constexpr int kKurz = 2;  // KURZ C(6)

TEST_F(GridTest, AStepOfTheCurrentRecordSignalsOnlyWhatChanged) {
  Open(NumberedTable(100));
  const int page = Model().PageRows();
  ASSERT_GE(page, 3);
  QSignalSpy header(&Model(), &QAbstractItemModel::headerDataChanged);
  QSignalSpy cells(&Model(), &QAbstractItemModel::dataChanged);
  QSignalSpy marks(&Model(), &DbGridModel::IndicatorsChanged);

  // Within the window only the two indicators change.
  for (int step = 1; step < page; ++step) table.Next();
  EXPECT_EQ(cells.count(), 0);
  EXPECT_EQ(marks.count(), 2 * (page - 1));
  EXPECT_EQ(marks.last(), (QList<QVariant>{page - 1, page - 1}));

  // Past its end the window moves: every shown cell and mark is new, announced once when the
  // event loop runs again, however many steps came before.
  marks.clear();
  table.Next();
  table.Next();
  EXPECT_EQ(Model().TopRecord(), 3u);
  EXPECT_EQ(grid->currentIndex().row(), page - 1);
  EXPECT_EQ(cells.count(), 0);
  EXPECT_EQ(marks.count(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(cells.count(), 1);
  ASSERT_EQ(marks.count(), 1);
  EXPECT_EQ(marks.last(), (QList<QVariant>{0, page - 1}));

  // Editing and saving the current record touch its row only.
  cells.clear();
  marks.clear();
  table.Edit();
  table.FieldByName("KURZ")->SetAsString("x");
  table.Post();
  EXPECT_EQ(marks.count(), 2);  // editing, then browsing again
  for (const QList<QVariant>& signal : cells) {
    EXPECT_EQ(signal[0].toModelIndex().row(), page - 1);
    EXPECT_EQ(signal[1].toModelIndex().row(), page - 1);
  }
  EXPECT_EQ(header.count(), 0) << "no header geometry is recomputed for a step";
}

struct CodePostCase {
  const char* name;
  std::function<void(TAdsTable&)> post;
};
void PrintTo(const CodePostCase& c, std::ostream* out) { *out << c.name; }

class GridPendingTextTest : public GridTest, public ::testing::WithParamInterface<CodePostCase> {
 protected:
  // Clicks record 2's KURZ cell and types `text` into its editor, which stays open.
  void TypeIntoOpenEditor(const QString& text, int column) {
    ClickCell(1, column);
    Type(text);
    ASSERT_EQ(table.State(), TDataSetState::dsEdit);
    ASSERT_NE(Editor(), nullptr);
    ASSERT_FALSE(table.Modified()) << "the text must still be only in the editor";
  }
  QLineEdit* Editor() const {
    return qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
  }
};

TEST_P(GridPendingTextTest, IsSavedByAPostFromCode) {
  Open(NumberedTable(5));
  TypeIntoOpenEditor("neu", kKurz);
  GetParam().post(table);
  EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Editor(), nullptr) << "the editor is closed once its text is in the field";
  const dbf_test::ReadTable file = ReadBack();
  ASSERT_EQ(file.records.size(), 5u);
  for (std::size_t r = 0; r < 5; ++r) {
    const std::string expected = r == 1 ? "neu" : "k" + std::to_string(r + 1);
    EXPECT_EQ(Trimmed(file.records[r].fields[kKurz]), expected) << "record " << r + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(From, GridPendingTextTest,
                         ::testing::Values(CodePostCase{"Post", [](TAdsTable& t) { t.Post(); }},
                                           CodePostCase{"Next", [](TAdsTable& t) { t.Next(); }},
                                           CodePostCase{"Refresh",
                                                        [](TAdsTable& t) { t.Refresh(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridPendingTextTest, ARefusedTextRaisesFromThePostAndStaysInTheEditor) {
  Open(NumberedTable(5));
  TypeIntoOpenEditor("xyz", kNr);
  EXPECT_THROW(table.Post(), EDatabaseError);
  EXPECT_EQ(table.State(), TDataSetState::dsEdit);
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(Editor()->text(), "xyz");
  EXPECT_EQ(ReadBack().records[1].fields[kNr], "    2");
}

}  // namespace
