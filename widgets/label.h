// label.h - the static text: sizes itself to its text and lets its window's colour show through.
#ifndef VELLAMOR_WIDGETS_LABEL_H
#define VELLAMOR_WIDGETS_LABEL_H

#include <QLabel>

class TLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TLabel(QWidget* parent = nullptr);

  // The width of its text and the design's line height (DesignTextHeight); the text sits at the
  // bottom of that line, so its baseline is where the design puts it.
  QSize sizeHint() const override;

 protected:
  // Takes the size of its text, keeping its top-left corner, when it is first shown (so a size
  // set with its place is overruled) and whenever its font changes. A text set later needs
  // adjustSize().
  bool event(QEvent* event) override;
};

#endif
