// core_box_answerer.h - answers the modal message boxes that come up while it lives.
#ifndef VELLAMOR_WIDGETS_TESTS_CORE_BOX_ANSWERER_H
#define VELLAMOR_WIDGETS_TESTS_CORE_BOX_ANSWERER_H

#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <vector>

struct SeenBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;  // texts from left to right
  QString defaultButton;
};

// Whenever the event loop runs (a box's own loop included), looks for the active modal box,
// records it and answers it: clicks the button captioned `answer`, presses Escape when `answer`
// is kEscape, or closes the box as its close box would when it is kClose.
class BoxAnswerer {
 public:
  static constexpr const char* kEscape = "<Escape>";
  static constexpr const char* kClose = "<Close>";

  explicit BoxAnswerer(QString answer = QStringLiteral("OK"));
  const std::vector<SeenBox>& Seen() const { return seen_; }

 private:
  void AnswerActiveBox();

  QString answer_;
  std::vector<SeenBox> seen_;
  QPointer<QMessageBox> answered_;
  QTimer poll_;
};

#endif
