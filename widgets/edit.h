// edit.h - the plain one-line edit box.
#ifndef VELLAMOR_WIDGETS_EDIT_H
#define VELLAMOR_WIDGETS_EDIT_H

#include <QLineEdit>

class TEdit : public QLineEdit {
  Q_OBJECT

 public:
  // Empty, a tab stop, in its window's font, and without a length limit.
  explicit TEdit(QWidget* parent = nullptr);
};

#endif
