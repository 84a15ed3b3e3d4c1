// The glow button: never takes the focus, no tab stop, and the faces of its states.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "adv_glow_button.h"
#include "edit.h"
#include "form.h"

namespace {

// The tab order follows the order of construction, so the button sits between the two edits and
// both Tab and Backtab have to step over it.
TEST(GlowButton, ClickKeepsTheFocusWhereItWasAndTabSkipsIt) {
  TForm form;
  TEdit before(&form);
  TAdvGlowButton button(&form);
  TEdit after(&form);
  before.setGeometry(0, 0, 100, 21);
  button.setGeometry(0, 30, 100, 21);
  after.setGeometry(0, 60, 100, 21);
  form.show();
  before.setFocus();
  QSignalSpy clicks(&button, &TAdvGlowButton::clicked);

  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1);
  // Asks the form for its focus child instead of asking the edit for hasFocus, which would also
  // need the window to be the active one.
  EXPECT_EQ(form.focusWidget(), &before);

  QTest::keyClick(&before, Qt::Key_Tab);
  EXPECT_EQ(form.focusWidget(), &after);
  QTest::keyClick(&after, Qt::Key_Backtab);
  EXPECT_EQ(form.focusWidget(), &before);
}

enum class Pose { Normal, Hot, Down };

struct FaceCase {
  const char* name;
  Pose pose;
  // Each pair holds the two ends of a gradient, the first for the main part and the second for the
  // mirror part.
  TColor main, mainTo, mirror, mirrorTo;  // Windows colour values of the state
};
void PrintTo(const FaceCase& c, std::ostream* out) { *out << c.name; }

class GlowFaceColours : public ::testing::TestWithParam<FaceCase> {};

// The colour halfway along the gradient, taken per channel with the fraction dropped: 255 and 236
// give 245.
QColor Between(TColor from, TColor to) {
  const QColor a = ToQColor(from);
  const QColor b = ToQColor(to);
  return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

void ExpectNear(const QColor& seen, const QColor& expected, const char* where) {
  constexpr int kTolerance = 8;  // the sample may sit a pixel or two off the gradient's middle
  EXPECT_NEAR(seen.red(), expected.red(), kTolerance) << where;
  EXPECT_NEAR(seen.green(), expected.green(), kTolerance) << where;
  EXPECT_NEAR(seen.blue(), expected.blue(), kTolerance) << where;
}

TEST_P(GlowFaceColours, FollowTheAppearanceOfTheState) {
  TForm form;
  TAdvGlowButton button(&form);
  button.setText(QStringLiteral("Prüfung"));
  button.setGeometry(0, 0, 100, 41);
  form.show();
  if (GetParam().pose == Pose::Hot) {
    // Sent directly to the button, so the result doesn't depend on where the real mouse pointer
    // is. The assertion below makes sure the state was reached before any colour is compared.
    QEnterEvent enter(QPointF(50, 20), QPointF(50, 20), button.mapToGlobal(QPointF(50, 20)));
    QApplication::sendEvent(&button, &enter);
    ASSERT_TRUE(button.IsHot());
  }
  if (GetParam().pose == Pose::Down) button.setDown(true);

  // Left of the centred caption, in the middle of each of the two parts.
  const QImage face = button.grab().toImage();
  // At a height of 41 the two parts meet near 20, so rows 10 and 30 lie about halfway down each of
  // them.
  ExpectNear(face.pixelColor(10, 10), Between(GetParam().main, GetParam().mainTo), "main part");
  ExpectNear(face.pixelColor(10, 30), Between(GetParam().mirror, GetParam().mirrorTo),
             "mirror part");
}

// The rows take their colours from the same defaults as the button, so they check which colours a
// state selects, not the values themselves.
const TGlowButtonAppearance kAppearance;

INSTANTIATE_TEST_SUITE_P(
    States, GlowFaceColours,
    ::testing::Values(FaceCase{"Normal", Pose::Normal, kAppearance.Color, kAppearance.ColorTo,
                               kAppearance.ColorMirror, kAppearance.ColorMirrorTo},
                      FaceCase{"Hot", Pose::Hot, kAppearance.ColorHot, kAppearance.ColorHotTo,
                               kAppearance.ColorMirrorHot, kAppearance.ColorMirrorHotTo},
                      FaceCase{"Down", Pose::Down, kAppearance.ColorDown, kAppearance.ColorDownTo,
                               kAppearance.ColorMirrorDown, kAppearance.ColorMirrorDownTo}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins some values as literals, which the table above can't do. Windows keeps red in the lowest
// byte: 0xACECFF is red 255, green 236, blue 172, and reading it as RGB would swap red and blue.
TEST(GlowButton, AppearanceDefaultsAreTheWindowsColourValuesOfTheDesign) {
  const TGlowButtonAppearance appearance;
  EXPECT_EQ(ToQColor(appearance.BorderColor), QColor(178, 188, 192));
  EXPECT_EQ(ToQColor(appearance.ColorHotTo), QColor(255, 236, 172));
  EXPECT_EQ(ToQColor(appearance.ColorMirrorDown), QColor(241, 114, 14));
}

}  // namespace
