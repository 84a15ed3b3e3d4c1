/*
 * Draws a push button whose face follows the mouse. Enter and leave events set hot_ and request a
 * repaint, in which paintEvent reduces the button's flags to one GlowState that picks the colours.
 * Measuring and drawing share CaptionFont, so the size hint fits the drawn typeface.
 */
#include "adv_glow_button.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include "glow_button_painter.h"

namespace {

// The caption's typeface: the platform's user-interface face where it exists, else the window's.
QFont CaptionFont(QFont font) {
  font.setFamily(QFontDatabase::hasFamily("Segoe UI") ? "Segoe UI" : "Tahoma");
  return font;
}

}  // namespace

TAdvGlowButton::TAdvGlowButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);
}

QSize TAdvGlowButton::sizeHint() const {
  const QFontMetrics metrics(CaptionFont(font()));
  // A 60 by 15 caption gives 76 by 25: centred, it keeps 8 pixels either side.
  return metrics.size(Qt::TextSingleLine, text()) + QSize(16, 10);
}

void TAdvGlowButton::paintEvent(QPaintEvent*) {
  // The first match wins, so a pressed button under the mouse is Down, not Hot.
  GlowState state = GlowState::Normal;
  if (!isEnabled()) {
    state = GlowState::Disabled;
  } else if (isDown()) {
    state = GlowState::Down;
  } else if (hot_) {
    state = GlowState::Hot;
  }
  QPainter painter(this);
  PaintGlowFace(painter, rect(), FaceOf(Appearance, state));

  const bool lit = state == GlowState::Hot || state == GlowState::Down;
  painter.setPen(lit ? QColor(Qt::black) : palette().color(QPalette::WindowText));
  painter.setFont(CaptionFont(font()));
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void TAdvGlowButton::enterEvent(QEnterEvent* event) {
  hot_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TAdvGlowButton::leaveEvent(QEvent* event) {
  hot_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}
