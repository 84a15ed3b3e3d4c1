// modal_answerer.h - answers the modal windows (message boxes, dialogs) that come up while it
// lives, so that a test can do what opens one and see what it showed. Every GUI test uses this
// one answerer, built as the static library `modal_answerer`.
#ifndef VELLAMOR_WIDGETS_TESTS_MODAL_ANSWERER_H
#define VELLAMOR_WIDGETS_TESTS_MODAL_ANSWERER_H

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

struct SeenModal {
  QString caption;
  // What a message box showed; empty (and NoIcon) for other windows.
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;  // texts from left to right
  QString defaultButton;
};

// Whenever the event loop runs (a modal window's own loop included), records the active modal
// window and answers it: clicks its button captioned `answer` (an accelerator "&" does not
// count), presses Escape when `answer` is kEscape, closes the window as its close box would
// when it is kClose, or ends it as a failed test must (a dialog's loop returning 0, whatever
// buttons it has) when it is kDismiss. A window without that button, or one still open after its
// answer, is a test failure and is closed, so that a wrong expectation cannot hang the test.
class ModalAnswerer {
 public:
  static constexpr const char* kEscape = "<Escape>";
  static constexpr const char* kClose = "<Close>";
  static constexpr const char* kDismiss = "<Dismiss>";

  explicit ModalAnswerer(QString answer = QStringLiteral("OK"));
  // The windows one after the other: the first with answers[0], the second with answers[1], ...,
  // the last answer for any further one; `beforeAnswer` runs with what each window shows before
  // it is answered (a test lets go there of what it held while the window came up).
  explicit ModalAnswerer(QStringList answers,
                         std::function<void(const SeenModal&)> beforeAnswer = {});
  const std::vector<SeenModal>& Seen() const { return seen_; }

 private:
  void AnswerActiveModal();

  QStringList answers_;
  std::function<void(const SeenModal&)> beforeAnswer_;
  std::vector<SeenModal> seen_;
  QPointer<QWidget> answered_;
  QTimer poll_;
};

#endif
