// adv_glow_button.h - the push button with a glowing two-part face that never takes the focus.
#ifndef VELLAMOR_WIDGETS_ADV_GLOW_BUTTON_H
#define VELLAMOR_WIDGETS_ADV_GLOW_BUTTON_H

#include <QAbstractButton>

#include "colors.h"

// The colours of each state of the face: the main part runs from Color to ColorTo, the mirror
// part below it from ColorMirror to ColorMirrorTo, each in a vertical gradient (radial for the
// disabled state), inside a border of BorderColor. "Hot" applies while the mouse is over the
// button, "Down" while it is pressed, "Disabled" to a disabled button (a push button is never
// checked, so there is no checked face). The defaults are the one appearance all buttons of this
// program share.
struct TGlowButtonAppearance {
  TColor BorderColor = 12631218;
  TColor BorderColorHot = 10079963;
  TColor BorderColorDown = 4548219;
  TColor Color = 14671574;
  TColor ColorTo = 15000283;
  TColor ColorDisabled = 15921906;
  TColor ColorDisabledTo = 15921906;
  TColor ColorDown = 7778289;
  TColor ColorDownTo = 4296947;
  TColor ColorHot = 15465983;
  TColor ColorHotTo = 11332863;
  TColor ColorMirror = 14144974;
  TColor ColorMirrorTo = 15197664;
  TColor ColorMirrorHot = 5888767;
  TColor ColorMirrorHotTo = 10807807;
  TColor ColorMirrorDown = 946929;
  TColor ColorMirrorDownTo = 5021693;
  TColor ColorMirrorDisabled = 11974326;
  TColor ColorMirrorDisabledTo = 15921906;
};

class TAdvGlowButton : public QAbstractButton {
  Q_OBJECT

 public:
  // A push button (no toggle, no picture) that is no tab stop and never takes the focus, so a
  // click leaves the focus where it was; it is nobody's default button, so Enter and Escape in
  // its window do not press it. Emits clicked() when clicked with the mouse.
  explicit TAdvGlowButton(QWidget* parent = nullptr);

  TGlowButtonAppearance Appearance;

  // True while the mouse is over the button.
  bool IsHot() const { return hot_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool hot_ = false;
};

#endif
