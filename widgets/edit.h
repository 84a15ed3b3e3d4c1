// edit.h - the plain one-line edit box.
#ifndef VELLAMOR_WIDGETS_EDIT_H
#define VELLAMOR_WIDGETS_EDIT_H

#include <QLineEdit>

class TEdit : public QLineEdit {
  Q_OBJECT

 public:
  // Empty, a tab stop, in its window's font, and without a length limit. Line breaks (CR, LF)
  // are taken out of every text before it lands in the box, pasted, dropped or set, so a text
  // copied from a spreadsheet cell or a terminal with its line ending holds only what the box
  // shows; lines a text breaks into are joined. Other characters stay as given, a tab too: the
  // field that a text is written into refuses control characters with their name.
  explicit TEdit(QWidget* parent = nullptr);
};

#endif
