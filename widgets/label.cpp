#include "label.h"

#include <QEvent>

// A QLabel paints no background of its own, so the window's colour shows through.
TLabel::TLabel(QWidget* parent) : QLabel(parent) {}

bool TLabel::event(QEvent* event) {
  const bool handled = QLabel::event(event);
  if (event->type() == QEvent::Polish || event->type() == QEvent::FontChange) adjustSize();
  return handled;
}
