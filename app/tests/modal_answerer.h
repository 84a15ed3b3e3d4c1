// modal_answerer.h - answers the modal windows (message boxes, the directory dialog) that come up
// while it lives, so that a test can click a button whose handler opens one.
#ifndef VELLAMOR_APP_TESTS_MODAL_ANSWERER_H
#define VELLAMOR_APP_TESTS_MODAL_ANSWERER_H

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <vector>

struct SeenModal {
  QString caption;
  QString text;  // a message box's text; empty for other windows
};

// Whenever the event loop runs (a modal window's own loop included), records the active modal
// window and clicks its button captioned `answer` (an accelerator "&" does not count).
class ModalAnswerer {
 public:
  explicit ModalAnswerer(QString answer = QStringLiteral("OK"));
  const std::vector<SeenModal>& Seen() const { return seen_; }

 private:
  void AnswerActiveModal();

  QString answer_;
  std::vector<SeenModal> seen_;
  QPointer<QWidget> answered_;
  QTimer poll_;
};

#endif
