// The one-line edit box: no length limit; line breaks taken out of whatever lands in it, the
// way the text arrives (the clipboard with Ctrl+V or the context menu's paste, a drop, setText).
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include "core_qt_printers.h"
#include "edit.h"

namespace {

// Qt's line edit cuts text off at 32767 characters by default, so 100000 shows that the limit has
// been raised.
TEST(Edit, HasNoLengthLimit) {
  TEdit edit;
  const QString longText(100000, u'x');
  edit.setText(longText);
  EXPECT_EQ(edit.text(), longText);
}

enum class Arrival { kCtrlV, kPasteSlot, kDrop, kSetText };

void Land(TEdit& edit, Arrival arrival, const QString& text) {
  switch (arrival) {
    case Arrival::kCtrlV:
      QGuiApplication::clipboard()->setText(text);
      QTest::keySequence(&edit, QKeySequence::Paste);
      break;
    case Arrival::kPasteSlot:  // what the context menu's "Einfügen" calls
      QGuiApplication::clipboard()->setText(text);
      edit.paste();
      break;
    case Arrival::kDrop: {
      // May live on the stack, since sendEvent delivers both events before it returns.
      QMimeData data;
      data.setText(text);
      // Two pixels from the right edge and at half the height, well to the right of the "X", so
      // the dropped text lands at the end.
      const QPointF end(edit.width() - 2, edit.height() / 2.0);
      QDragEnterEvent enter(end.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
      QCoreApplication::sendEvent(&edit, &enter);
      QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, {});
      QCoreApplication::sendEvent(&edit, &drop);
      break;
    }
    case Arrival::kSetText:
      // setText replaces the whole content, so the old text is put in front to give the same
      // expected result as inserting at the cursor.
      edit.setText(edit.text() + text);
      break;
  }
}

struct PasteCase {
  const char* name;
  Arrival arrival;
  QString landed;
  QString held;  // the box holds "X" before, the cursor at its end
};

void PrintTo(const PasteCase& c, std::ostream* out) { *out << c.name; }

class EditTakesLineBreaksOut : public testing::TestWithParam<PasteCase> {};

TEST_P(EditTakesLineBreaksOut, HoldsWhatItShows) {
  const PasteCase& c = GetParam();
  TEdit edit;
  edit.resize(300, 21);
  edit.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
  edit.setText("X");
  Land(edit, c.arrival, c.landed);
  EXPECT_EQ(edit.text(), c.held);
  // The cursor must stand behind the cleaned text, not where the raw text would have ended:
  // "D:\Ablage" with CR and LF leaves it at 10, not 12.
  EXPECT_EQ(edit.cursorPosition(), c.held.size());
}

// Line breaks vanish without a blank in their place, wherever they stand: "D:\Ab", CR, LF, "lage",
// LF joins to "D:\Ablage". A tab is no line break and stays. The last row makes sure that text
// without breaks passes unchanged.
const PasteCase kPasteCases[] = {
    {"CrLfAtTheEndByCtrlV", Arrival::kCtrlV, "D:\\Ablage\r\n", "XD:\\Ablage"},
    {"LfAtTheEndByCtrlV", Arrival::kCtrlV, "D:\\Ablage\n", "XD:\\Ablage"},
    {"CrAtTheEndByTheContextMenu", Arrival::kPasteSlot, "D:\\Ablage\r", "XD:\\Ablage"},
    {"LinesJoinedByCtrlV", Arrival::kCtrlV, "D:\\Ab\r\nlage\n", "XD:\\Ablage"},
    {"LineBreakFirstByTheContextMenu", Arrival::kPasteSlot, "\nD:\\Ablage", "XD:\\Ablage"},
    {"TabStays", Arrival::kCtrlV, "D:\\Ab\tlage\n", "XD:\\Ab\tlage"},
    {"LineEndByDrop", Arrival::kDrop, "D:\\Ablage\r\n", "XD:\\Ablage"},
    {"LineEndBySetText", Arrival::kSetText, "D:\\Ablage\r\n", "XD:\\Ablage"},
    {"PlainTextUnchanged", Arrival::kCtrlV, "D:\\Ablage", "XD:\\Ablage"},
};

INSTANTIATE_TEST_SUITE_P(Cases, EditTakesLineBreaksOut, testing::ValuesIn(kPasteCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
