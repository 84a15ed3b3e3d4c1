/*
 * Gives a window its font and background on construction, and leaves size, place and focus to the
 * first show, when the stored border style and position are applied. Closing is passed on as a
 * signal.
 */
#include "form.h"

#include <QCloseEvent>
#include <QFont>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>

namespace {

QFont WindowFont() {
  QFont font("Tahoma");
  font.setPixelSize(11);
  return font;
}

constexpr Qt::WindowFlags kSingleBorderFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

}  // namespace

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setFont(WindowFont());
  setAutoFillBackground(true);
}

QColor TForm::Color() const { return palette().color(QPalette::Window); }

void TForm::SetColor(const QColor& color) {
  // Works on a copy of the palette, so the colours of the other roles stay as they are.
  QPalette colours = palette();
  colours.setColor(QPalette::Window, color);
  setPalette(colours);
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  borderStyle_ = style;
  const bool wasVisible = isVisible();
  setWindowFlags(style == TFormBorderStyle::bsSingle ? kSingleBorderFlags : Qt::Window);
  if (wasVisible) show();  // changing the flags hides a window
}

void TForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A later show, such as the one in SetBorderStyle, stops here, so a window the user has moved is
  // not centred again.
  if (shownBefore_) return;
  shownBefore_ = true;
  if (borderStyle_ == TFormBorderStyle::bsSingle) setFixedSize(size());
  if (position_ == TPosition::poScreenCenter && screen() != nullptr) {
    QRect placed = frameGeometry();  // move() places the frame
    placed.moveCenter(screen()->availableGeometry().center());
    move(placed.topLeft());
  }
  // A control already chosen as focus widget keeps the focus.
  if (focusWidget() == nullptr) focusNextPrevChild(true);
}

void TForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  emit Closed();
}
