// edit.cpp - TEdit: a one-line box without length limit that takes line breaks out.
#include "edit.h"

#include <QValidator>
#include <algorithm>
#include <limits>

namespace {

bool IsLineBreak(QChar c) { return c == u'\r' || c == u'\n'; }

// A validator sees every change of the text before the box takes it: typing, paste, drop and
// setText alike, which no single event of QLineEdit covers.
class LineBreakRemover : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& input, int& pos) const override {
    if (!std::any_of(input.cbegin(), input.cend(), IsLineBreak)) return Acceptable;
    QString kept;
    kept.reserve(input.size());
    int cursor = pos;
    for (qsizetype i = 0; i < input.size(); ++i) {
      if (!IsLineBreak(input[i])) {
        kept += input[i];
      } else if (i < pos) {
        --cursor;
      }
    }
    input = kept;
    pos = cursor;
    return Acceptable;
  }
};

}  // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
  // QLineEdit's default limit is 32767 characters; the edit box has none.
  setMaxLength(std::numeric_limits<int>::max());
  setValidator(new LineBreakRemover(this));
}
