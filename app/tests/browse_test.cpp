// The three "Durchsuchen" buttons: each fills its own edit box from the shared directory dialog;
// a folder picked there for the old path is the one the run then replaces in.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "dbf_test_support.h"
#include "edit.h"
#include "modal_answerer.h"
#include "select_directory_dialog.h"
#include "select_directory_dialog_listing.h"
#include "window_fixture.h"

namespace {

struct BrowseRow {
  const char* button;
  const char* edit;
};
void PrintTo(const BrowseRow& row, std::ostream* out) { *out << row.button << " -> " << row.edit; }

const BrowseRow kRows[] = {
    {"AdvGlowButton1", "Edit1"},
    {"AdvGlowButton4", "ealterpfad"},
    {"AdvGlowButton2", "eneuerpfad"},
};

class BrowseTest : public WindowTest, public testing::WithParamInterface<BrowseRow> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start.isValid());
    previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(start.path()));
    WindowTest::SetUp();
    for (TEdit* edit : {TableDirectoryEdit(form), OldPathEdit(form), NewPathEdit(form)})
      edit->setText("vorher");
  }
  void TearDown() override { QDir::setCurrent(previous); }

  // Clicks the row's button and answers the dialog with `answer`.
  void Browse(const QString& answer) {
    // The answerer has to exist before the click, because the dialog opens and is answered while
    // Click runs.
    ModalAnswerer answerer(answer);
    Click(form.findChild<TAdvGlowButton*>(GetParam().button));
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].caption, "Verzeichnis auswählen");
  }

  QString TextOf(const char* edit) const { return form.findChild<TEdit*>(edit)->text(); }
  void ExpectOtherRowsUntouched() const {
    for (const BrowseRow& row : kRows) {
      // This compares pointers, not texts. It works because the parameter is a copy of an element
      // of kRows and so holds the same pointer.
      if (row.edit != GetParam().edit) {
        EXPECT_EQ(TextOf(row.edit), "vorher") << row.edit;
      }
    }
  }

  QTemporaryDir start;
  QString previous;
};

TEST_P(BrowseTest, ConfirmingAtOnceWritesTheCurrentDirectory) {
  Browse("OK");
  // The system's spelling: "C:\..." on Windows.
  EXPECT_EQ(TextOf(GetParam().edit), QDir::toNativeSeparators(QDir::currentPath()));
  EXPECT_EQ(QDir(TextOf(GetParam().edit)).canonicalPath(), QDir(start.path()).canonicalPath());
  ExpectOtherRowsUntouched();
}

TEST_P(BrowseTest, CancellingLeavesTheText) {
  Browse("Abbrechen");
  EXPECT_EQ(TextOf(GetParam().edit), "vorher");
  ExpectOtherRowsUntouched();
}

INSTANTIATE_TEST_SUITE_P(Rows, BrowseTest, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.button); });

}  // namespace

namespace {

// The directory dialog as a user on either system picks a folder with it for "2. Alter Pfad":
// the table opened from a relative directory, the folder reached by double-clicks in the tree
// (which moves the current directory there), its path in the system's spelling in the box,
// matching what the records hold; the run then changes those records, and its log names the
// table absolute, whatever the current directory became.
class BrowseThenRunTest : public WindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base.isValid());
    previous = QDir::currentPath();
    // As the system reports it (links resolved), the spelling the dialog returns.
    root = QDir(base.path()).canonicalPath();
    ASSERT_TRUE(QDir(root).mkpath(kFolder + "/Unterordner"));
    ASSERT_TRUE(QDir(root).mkdir("tabelle"));
    ASSERT_TRUE(QDir::setCurrent(root));
    WindowTest::SetUp();
  }
  void TearDown() override { QDir::setCurrent(previous); }

  // Double-clicks `name` in the dialog's directory list, then clicks OK; first checks that the
  // tree starts at the root of the open directory's drive ("C:\" on Windows, "/" on Linux),
  // which the drive list shows.
  static void PickFolder(const QString& name) {
    auto* dialog = qobject_cast<SelectDirectoryDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    const QString open = QDir::currentPath();
    ASSERT_EQ(dialog->DirectoryList()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog->DirectoryList()->topLevelItem(0)->text(0),
              QDir::toNativeSeparators(RootOf(open)));
    EXPECT_TRUE(
        dialog->DriveList()->currentText().startsWith(DriveOf(open, {RootOf(open)}).left(2)))
        << dialog->DriveList()->currentText().toStdString();
    const QList<QTreeWidgetItem*> found =
        dialog->DirectoryList()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    QTreeWidget* tree = dialog->DirectoryList();
    const QPoint at = tree->visualItemRect(found[0]).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  }

  const QString kFolder = QStringLiteral("Größe Ärger");
  QTemporaryDir base;
  QString root;
  QString previous;
};

TEST_F(BrowseThenRunTest, AFolderPickedForTheOldPathIsTheOneTheRecordsHold) {
  const std::string folder = QDir::toNativeSeparators(root + "/" + kFolder).toStdString();
  const std::string other = QDir::toNativeSeparators(root + "/Anders").toStdString();
  const std::string sep(1, QDir::separator().toLatin1());
  const std::vector<std::string> paths = {folder + sep + "a.pdf", other + sep + "b.pdf",
                                          folder + sep + "Unterordner" + sep + "c.pdf"};
  const std::string table = (root + "/tabelle/vellamor.dbf").toStdString();
  dbf_test::WriteFileBytes(table, dbf_test::BuildDbf(dbf_test::PathTable(paths, 200)));
  TableDirectoryEdit(form)->setText("tabelle");  // relative to the current directory
  {
    ModalAnswerer noBox;
    Click(CheckButton(form));
    ASSERT_TRUE(noBox.Seen().empty());
  }

  QTimer::singleShot(0, [this] { PickFolder(kFolder); });
  Click(BrowseOldPathButton(form));
  EXPECT_EQ(OldPathEdit(form)->text().toStdString(), folder);
  EXPECT_EQ(QDir::currentPath(), root + "/" + kFolder) << "the dialog moved the current directory";

  NewPathEdit(form)->setText(R"(D:\Neu)");
  const LogPlace logPlace;
  ModalAnswerer answerer;
  Click(StartButton(form));
  ASSERT_EQ(answerer.Seen().size(), 1u);
  EXPECT_TRUE(answerer.Seen()[0].text.startsWith("fertig\n\n2 von 3 Datensätzen geändert."))
      << answerer.Seen()[0].text.toStdString();
  const dbf_test::ReadTable read = dbf_test::ReadWithIndependentReader(table);
  ASSERT_EQ(read.records.size(), 3u);  // NAME, datei, NR
  const std::vector<std::string> expected = {R"(D:\Neu)" + sep + "a.pdf", paths[1],
                                             R"(D:\Neu)" + sep + "Unterordner" + sep + "c.pdf"};
  for (std::size_t r = 0; r < expected.size(); ++r) {
    EXPECT_EQ(dbf_test::Trimmed(read.records[r].fields[1]), dbf_test::EncodeOem850(expected[r]))
        << "record " << r + 1;
  }
  ASSERT_EQ(logPlace.Logs().size(), 1);
  const std::string log = dbf_test::ReadFileBytes(logPlace.Logs()[0].toStdString());
  // The table as the log's lines name it, whatever else they hold.
  const std::string logged = QDir::toNativeSeparators(QString::fromStdString(table)).toStdString();
  EXPECT_NE(log.find(";" + logged + ";1;"), std::string::npos) << log;
}

}  // namespace
