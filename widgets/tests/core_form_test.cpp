// The form: fixed size, centred, first focus, deaf to Enter and Escape; its font; the label.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "adv_glow_button.h"
#include "core_qt_printers.h"
#include "edit.h"
#include "form.h"
#include "label.h"

namespace {

// A window of the program's kind: 625 by 427, fixed, centred.
class FixedForm : public ::testing::Test {
 protected:
  FixedForm() {
    form.resize(625, 427);
    form.SetBorderStyle(TFormBorderStyle::bsSingle);
    form.SetPosition(TPosition::poScreenCenter);
    form.SetColor(Qt::white);
  }
  TForm form;
};

TEST_F(FixedForm, KeepsItsClientAreaAndOffersNoMaximise) {
  form.show();
  form.resize(700, 500);
  EXPECT_EQ(form.size(), QSize(625, 427));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
}

TEST_F(FixedForm, IsCentredWhenFirstShown) {
  form.show();
  const QPoint offset = form.frameGeometry().center() - form.screen()->availableGeometry().center();
  EXPECT_LE(offset.manhattanLength(), 2);
}

TEST_F(FixedForm, FirstFocusGoesToTheFirstTabStopAndEnterOrEscapeTriggerNothing) {
  TAdvGlowButton button(&form);  // first in tab order, but no tab stop
  TEdit edit(&form);
  button.setGeometry(0, 0, 100, 21);
  edit.setGeometry(0, 30, 100, 21);
  QSignalSpy clicks(&button, &TAdvGlowButton::clicked);
  form.show();
  EXPECT_EQ(form.focusWidget(), &edit);

  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    QTest::keyClick(&edit, key);
    QTest::keyClick(&form, key);
  }
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_TRUE(form.isVisible());
}

TEST(FormFont, IsTahomaAtElevenPixels) {
  ASSERT_TRUE(QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
      << "Initialize should have made Tahoma available (package fonts-wine)";
  TForm form;
  TEdit edit(&form);
  const QFontInfo used(edit.font());
  EXPECT_EQ(used.family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(used.pixelSize(), 11);
}

TEST(Label, SizesItselfToItsTextAtItsPlace) {
  TForm form;  // Tahoma at 11 pixels: a line is 13 pixels high by the font's Windows metrics
  TLabel label(&form);
  label.setText(QStringLiteral("1. Pfad zur vellamor.dbf"));
  label.setGeometry(8, 16, 300, 40);
  form.show();
  EXPECT_EQ(label.geometry(), QRect(QPoint(8, 16), label.sizeHint()));
  EXPECT_EQ(label.height(), 13);
  EXPECT_NEAR(label.width(), 111, 4);  // the design's width; Qt lays the glyphs out unhinted
  EXPECT_FALSE(label.autoFillBackground());
}

}  // namespace
