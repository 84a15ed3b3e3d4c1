// "Starten" is wired to the rewrite run with the old text from oldPathEdit and the new one from
// newPathEdit, and reports "fertig" in a box captioned with the application's title, with the
// count and the log. While the run works the window stays painted and takes no input.
#include <QDir>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "ads_table.h"
#include "application.h"
#include "db_grid.h"
#include "db_grid_model.h"
#include "dbf_test_support.h"
#include "demo_table.h"
#include "edit.h"
#include "modal_answerer.h"
#include "window_fixture.h"

namespace {

class StartenButtonTest : public WindowTest {};

TEST_F(StartenButtonTest, RewritesWithTheTextsOfTheirBoxesAndSaysFertig) {
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  WriteDemoTable(directory.path().toStdString(), 3);
  TableDirectoryEdit(form)->setText(directory.path());
  {
    ModalAnswerer noBox;
    Click(CheckButton(form));
    ASSERT_TRUE(noBox.Seen().empty());
  }
  OldPathEdit(form)->setText(R"(C:\Daten\Büro)");
  NewPathEdit(form)->setText(R"(D:\Ablage\Büro)");

  const LogPlace logPlace;
  ModalAnswerer answerer;
  Click(StartButton(form));
  ASSERT_EQ(answerer.Seen().size(), 1u);
  EXPECT_EQ(answerer.Seen()[0].caption, TApplication::Title());
  const QStringList logs = logPlace.Logs();
  ASSERT_EQ(logs.size(), 1);
  EXPECT_EQ(answerer.Seen()[0].text,
            "fertig\n\n2 von 3 Datensätzen geändert.\nProtokoll: " + logs[0]);

  const dbf_test::ReadTable read =
      dbf_test::ReadWithIndependentReader(directory.filePath("vellamor.dbf").toStdString());
  const char* const expected[] = {
      R"(D:\Ablage\Büro\Rechnung März.pdf)",
      R"(D:\Ablage\Büro\Angebot Müller GmbH.docx)",
      R"(C:\Daten\Personal\Überstunden 2023.xlsx)",
  };
  ASSERT_EQ(read.records.size(), std::size(expected));
  for (std::size_t r = 0; r < std::size(expected); ++r) {
    EXPECT_FALSE(read.records[r].Deleted()) << "record " << r + 1;
    EXPECT_EQ(dbf_test::Trimmed(read.records[r].fields[0]), dbf_test::EncodeOem850(expected[r]))
        << "record " << r + 1;
  }
}

// The records the table stood on whenever the grid was painted, those of them that the grid's
// rows held.
class PaintWatcher : public QObject {
 public:
  PaintWatcher(TDBGrid& grid, const TAdsTable& table) : grid_(grid), table_(table) {
    grid.viewport()->installEventFilter(this);
  }
  std::vector<std::uint32_t> paintedAt;
  std::vector<std::uint32_t> shownAt;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    paintedAt.push_back(table_.RecNo());
    if (grid_.GridModel()->RowOfRecord(table_.RecNo()) >= 0) shownAt.push_back(table_.RecNo());
    return false;
  }

 private:
  const TDBGrid& grid_;
  const TAdsTable& table_;
};

TEST_F(StartenButtonTest, StaysPaintedAndTakesNoInputWhileItWorks) {
  // Enough records that the run outlasts the interval between two paints many times over: under
  // wine, where each record's lock and unlock go to the wine server, a tenth of them lasts as
  // long.
#ifdef _WIN32
  constexpr std::uint32_t kRecords = 15000;
#else
  constexpr std::uint32_t kRecords = 150000;
#endif
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  WriteDemoTable(directory.path().toStdString(), kRecords);
  TableDirectoryEdit(form)->setText(directory.path());
  Click(CheckButton(form));
  ASSERT_TRUE(Table(form).Active());
  OldPathEdit(form)->setText(R"(C:\Daten)");
  NewPathEdit(form)->setText(R"(D:\Akten)");

  // Events pending when the run starts go through at its first stop between two records: the
  // user's input there, given while the run works, must do nothing.
  std::uint32_t inputAt = 0;
  std::string pathAtInput;
  bool closed = true;
  QTimer::singleShot(0, [&] {
    inputAt = Table(form).RecNo();
    pathAtInput = Table(form).FieldByName("datei")->AsString();
    Click(QuitButton(form));   // "Beenden"
    Click(StartButton(form));  // "Starten" again
    QTest::keyClick(OldPathEdit(form), Qt::Key_X);
    closed = form.close();
  });
  PaintWatcher grid(*RecordGrid(form), Table(form));
  const LogPlace logPlace;
  ModalAnswerer answerer;
  Click(StartButton(form));

  ASSERT_EQ(answerer.Seen().size(), 1u) << "a second run or another box";
  EXPECT_TRUE(answerer.Seen()[0].text.startsWith("fertig\n\n"))
      << answerer.Seen()[0].text.toStdString();
  EXPECT_GE(inputAt, 1u);
  EXPECT_TRUE(pathAtInput.starts_with(R"(D:\Akten)")) << "the input came before the first save";
  EXPECT_LT(inputAt, kRecords);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(OldPathEdit(form)->text(), R"(C:\Daten)");
  // Records far beyond the first screen: the grid followed the run, it did not only repaint.
  EXPECT_TRUE(std::any_of(grid.shownAt.begin(), grid.shownAt.end(),
                          [](std::uint32_t recno) { return recno > 100 && recno < kRecords; }))
      << "painted in the run, showing the record it had reached; painted at: "
      << testing::PrintToString(grid.paintedAt)
      << ", showing it: " << testing::PrintToString(grid.shownAt);
}

}  // namespace
