// "Prüfung": opening vellamor.dbf from the directory in tableDirectoryEdit, through the button as
// the user clicks it, with the error box answered.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>

#include "ads_connection.h"
#include "ads_table.h"
#include "application.h"
#include "db_grid.h"
#include "db_grid_model.h"
#include "demo_table.h"
#include "edit.h"
#include "field.h"
#include "modal_answerer.h"
#include "window_fixture.h"

namespace {

// Drives the window's check button with different directory texts and compares the boxes it shows,
// the table with its connection, and the grid's model. Every test goes through CheckTest: Check
// enters a directory, clicks and hands back the boxes, and ExpectOpenWithFirstRecordCurrent
// describes the state that a successful check must reach. The derived fixtures add only a
// parameter. A test that calls Check twice uses the same window, so the second call meets the
// state that the first one left.
constexpr std::uint32_t kRecords = 12;
const char* const kConnectPathError =
    "The TAdsConnection.ConnectPath may not be changed when IsConnected is TRUE.";

class CheckTest : public WindowTest {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test clicks without both
    // directories.
    ASSERT_TRUE(tableDir.isValid() && emptyDir.isValid());
    WriteDemoTable(tableDir.path().toStdString(), kRecords);
    WindowTest::SetUp();
  }

  // Clicks "Prüfung" with `directory` in tableDirectoryEdit; returns the error boxes it showed.
  std::vector<SeenModal> Check(const QString& directory) {
    TableDirectoryEdit(form)->setText(directory);
    // Must exist before the click: a modal box keeps the click from returning until something
    // closes it.
    ModalAnswerer answerer;
    Click(CheckButton(form));
    return answerer.Seen();
  }

  // A failed ASSERT returns from this helper only; the calling test carries on with its next line.
  void ExpectOpenWithFirstRecordCurrent() {
    ASSERT_TRUE(Table(form).Active());
    EXPECT_TRUE(Table(form).AdsConnection->IsConnected());
    const DbGridModel* model = RecordGrid(form)->GridModel();
    const QStringList titles = {"DATEI", "NR", "DATUM", "GEPRUEFT"};
    ASSERT_EQ(model->columnCount(), titles.size());
    for (int column = 0; column < titles.size(); ++column) {
      EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString(), titles[column]);
    }
    EXPECT_EQ(model->RowsTotal(), kRecords);
    // Record numbers start at 1 and grid rows at 0, so the first record is number 1 and row 0.
    EXPECT_EQ(Table(form).RecNo(), 1u);
    EXPECT_EQ(model->CurrentRow(), 0);
    EXPECT_EQ(model->headerData(0, Qt::Vertical, DbGridModel::IndicatorRole).toInt(),
              static_cast<int>(DbGridIndicator::Current));
    // The path holds ü and ä, so text decoded with the wrong code page fails here.
    EXPECT_EQ(model->index(0, 0).data().toString(), R"(C:\Daten\Büro\Rechnung März.pdf)");
  }

  QTemporaryDir tableDir;
  // Exists but never gets a table, which separates a missing table from a missing directory.
  QTemporaryDir emptyDir;
};

TEST_F(CheckTest, EmptyEdit1DoesNothingClosedOrOpen) {
  EXPECT_TRUE(Check("").empty());
  EXPECT_FALSE(Table(form).AdsConnection->IsConnected());
  EXPECT_FALSE(Table(form).Active());

  ASSERT_TRUE(Check(tableDir.path()).empty());
  // Leaves record 1, where a reopened table would stand again; 1 + 2 gives the 3 expected below.
  Table(form).MoveBy(2);
  EXPECT_TRUE(Check("").empty());
  EXPECT_TRUE(Table(form).Active());
  EXPECT_EQ(Table(form).RecNo(), 3u);
}

class CheckOpensTest : public CheckTest, public testing::WithParamInterface<const char*> {};

TEST_P(CheckOpensTest, ListsTheRecordsWithTheFirstCurrent) {
  const std::vector<SeenModal> boxes = Check(tableDir.path() + GetParam());
  EXPECT_TRUE(boxes.empty());
  ExpectOpenWithFirstRecordCurrent();
  // The final slash must survive: the connection keeps the text as typed, not a tidied path.
  EXPECT_EQ(Table(form).AdsConnection->ConnectPath(), (tableDir.path() + GetParam()).toStdString());
}

INSTANTIATE_TEST_SUITE_P(DirectoryTexts, CheckOpensTest, testing::Values("", "/"),
                         [](const auto& info) {
                           // Tests the first character: "" starts with its terminating zero and
                           // gives AsItIs, "/" gives WithFinalSlash. The parameter itself cannot
                           // serve, as test names allow no slash and no empty text.
                           return std::string(*info.param ? "WithFinalSlash" : "AsItIs");
                         });

TEST_F(CheckTest, RelativeDirectoryIsPassedOnAsTyped) {
  const QString previous = QDir::currentPath();
  const QFileInfo table(tableDir.path());
  // Moves to the parent, so that the last part of the path alone names the directory: for
  // /tmp/abc, the current directory is /tmp and the text is "abc".
  ASSERT_TRUE(QDir::setCurrent(table.absolutePath()));
  const std::vector<SeenModal> boxes = Check(table.fileName());
  // Restored before the expectations, as the current directory belongs to the whole process and
  // later tests share it.
  QDir::setCurrent(previous);
  EXPECT_TRUE(boxes.empty());
  ExpectOpenWithFirstRecordCurrent();
  EXPECT_EQ(Table(form).AdsConnection->ConnectPath(), table.fileName().toStdString());
}

struct FailedCheck {
  const char* name;
  bool directoryExists;  // false: the connection is refused, else the table is missing
  const char* messageStart;
};
void PrintTo(const FailedCheck& c, std::ostream* out) { *out << c.name; }

const FailedCheck kFailedChecks[] = {
    {"NoTableInTheDirectory", true, "vellamor: "},
    {"NoSuchDirectory", false, ""},
};

class FailedCheckTest : public CheckTest, public testing::WithParamInterface<FailedCheck> {};

// A failed check shows the error, leaves everything closed and lets the user check again.
TEST_P(FailedCheckTest, ShowsTheErrorAndASecondCheckWithTheRightDirectorySucceeds) {
  const FailedCheck& c = GetParam();
  const QString wrong = c.directoryExists ? emptyDir.path() : emptyDir.filePath("fehlt");
  const std::vector<SeenModal> boxes = Check(wrong);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, TApplication::Title());
  EXPECT_TRUE(boxes[0].text.startsWith(c.messageStart)) << boxes[0].text.toStdString();
  // Asks for more than the prefix and the full stop: "vellamor: " has 10 characters, so the text
  // needs at least 12. With the empty prefix, which any text starts with, it needs 2.
  EXPECT_GT(boxes[0].text.size(), qsizetype(std::strlen(c.messageStart)) + 1);
  EXPECT_TRUE(boxes[0].text.endsWith('.'));
  EXPECT_FALSE(Table(form).Active());
  // Matters most when only the table is missing: a connection left open would make the second
  // check below end in the connect-path error.
  EXPECT_FALSE(Table(form).AdsConnection->IsConnected());
  EXPECT_EQ(RecordGrid(form)->model()->columnCount(), 0);

  EXPECT_TRUE(Check(tableDir.path()).empty());
  ExpectOpenWithFirstRecordCurrent();
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedCheckTest, testing::ValuesIn(kFailedChecks),
                         [](const auto& info) { return std::string(info.param.name); });

class SecondCheckTest : public CheckTest, public testing::WithParamInterface<bool> {};

// Once open, the directory cannot change: the connect-path error, and the grid stays as it was.
TEST_P(SecondCheckTest, GivesTheConnectPathErrorAndChangesNothing) {
  ASSERT_TRUE(Check(tableDir.path()).empty());
  Table(form).MoveBy(4);
  // Even the unchanged directory is refused, so both parameter values expect the same error.
  const QString again = GetParam() ? tableDir.path() : emptyDir.path();
  const std::vector<SeenModal> boxes = Check(again);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kConnectPathError);
  EXPECT_TRUE(Table(form).Active());
  EXPECT_EQ(Table(form).RecNo(), 5u);
  EXPECT_EQ(RecordGrid(form)->GridModel()->RowsTotal(), kRecords);
  // Row and record are compared through the model's own mapping, so the cursor in the grid must
  // still follow record 5 (1 + 4).
  EXPECT_EQ(RecordGrid(form)->GridModel()->CurrentRow(),
            RecordGrid(form)->GridModel()->RowOfRecord(5));
  EXPECT_EQ(Table(form).AdsConnection->ConnectPath(), tableDir.path().toStdString());
  EXPECT_EQ(TableDirectoryEdit(form)->text(), again);  // the handler changes no control
}

INSTANTIATE_TEST_SUITE_P(SameOrOtherDirectory, SecondCheckTest, testing::Bool(),
                         [](const auto& info) {
                           return std::string(info.param ? "Same" : "Other");
                         });

}  // namespace
