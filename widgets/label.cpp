#include "label.h"

#include <QEvent>
#include <algorithm>

#include "text_metrics.h"

// A QLabel paints no background of its own, so the window's colour shows through.
TLabel::TLabel(QWidget* parent) : QLabel(parent) { setAlignment(Qt::AlignLeft | Qt::AlignBottom); }

QSize TLabel::sizeHint() const {
  const QSize text = QLabel::sizeHint();
  return {text.width(), std::max(text.height(), DesignTextHeight(font()))};
}

bool TLabel::event(QEvent* event) {
  const bool handled = QLabel::event(event);
  if (event->type() == QEvent::Polish || event->type() == QEvent::FontChange) adjustSize();
  return handled;
}
