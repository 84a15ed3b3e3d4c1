// The three "Durchsuchen" buttons: each fills its own edit box from the shared directory dialog.
#include <QDir>
#include <QTemporaryDir>

#include "edit.h"
#include "modal_answerer.h"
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
    for (TEdit* edit : {form.tableDirectoryEdit, form.oldPathEdit, form.newPathEdit})
      edit->setText("vorher");
  }
  void TearDown() override { QDir::setCurrent(previous); }

  // Clicks the row's button and answers the dialog with `answer`.
  void Browse(const QString& answer) {
    ModalAnswerer answerer(answer);
    Click(form.findChild<TAdvGlowButton*>(GetParam().button));
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].caption, "Verzeichnis auswählen");
  }

  QString TextOf(const char* edit) const { return form.findChild<TEdit*>(edit)->text(); }
  void ExpectOtherRowsUntouched() const {
    for (const BrowseRow& row : kRows) {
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
