#include "edit.h"

#include <limits>

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
  // QLineEdit's default limit is 32767 characters; the edit box has none.
  setMaxLength(std::numeric_limits<int>::max());
}
