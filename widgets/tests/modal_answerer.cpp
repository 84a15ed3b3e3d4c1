/*
 * Answers modal windows from a zero-interval timer, which also fires inside a window's own event
 * loop while the test is still blocked in the call that opened it. Each tick looks at the active
 * modal window, picks the answer by how many were seen before, records what it shows and then acts
 * on it.
 */
#include "modal_answerer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <algorithm>

namespace {

SeenModal Record(QWidget& modal) {
  SeenModal seen{modal.windowTitle(), {}, QMessageBox::NoIcon, {}, {}};
  const auto* box = qobject_cast<QMessageBox*>(&modal);
  if (box == nullptr) return seen;
  seen.text = box->text();
  seen.icon = box->icon();
  QList<QAbstractButton*> buttons = box->buttons();
  // The order of buttons() need not be that on the screen, so the global x position decides.
  std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
    return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
  });
  for (const QAbstractButton* button : buttons) seen.buttons << button->text();
  if (box->defaultButton() != nullptr) seen.defaultButton = box->defaultButton()->text();
  return seen;
}

// Ends a modal window the answer did not end; a dialog's loop returns 0.
void Dismiss(QWidget& modal) {
  if (auto* dialog = qobject_cast<QDialog*>(&modal)) {
    // A window may ignore close(), as a message box without an escape button does; done() ends the
    // dialog regardless.
    dialog->done(0);
  } else {
    modal.close();
  }
}

}  // namespace

ModalAnswerer::ModalAnswerer(QString answer) : ModalAnswerer(QStringList{std::move(answer)}) {}

ModalAnswerer::ModalAnswerer(QStringList answers,
                             std::function<void(const SeenModal&)> beforeAnswer)
    : answers_(std::move(answers)), beforeAnswer_(std::move(beforeAnswer)) {
  QObject::connect(&poll_, &QTimer::timeout, [this] { AnswerActiveModal(); });
  poll_.start(0);
}

void ModalAnswerer::AnswerActiveModal() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible()) return;
  if (modal == answered_) {
    ADD_FAILURE() << "the modal window \"" << modal->windowTitle().toStdString()
                  << "\" stayed open after its answer";
    Dismiss(*modal);
    return;
  }
  // Set before answering, because the answer may run an event loop in which the timer calls this
  // method again.
  answered_ = modal;
  // Chosen before seen_ grows: with two answers, windows one to three get indexes 0, 1 and 1. The
  // list needs at least one entry.
  const QString answer =
      answers_[std::min<qsizetype>(qsizetype(seen_.size()), answers_.size() - 1)];
  seen_.push_back(Record(*modal));
  if (beforeAnswer_) beforeAnswer_(seen_.back());

  if (answer == QLatin1String(kEscape)) {
    QTest::keyClick(modal, Qt::Key_Escape);
    return;
  }
  if (answer == QLatin1String(kClose)) {
    modal->close();
    return;
  }
  if (answer == QLatin1String(kDismiss)) {
    Dismiss(*modal);
    return;
  }
  for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
    if (button->text().remove(u'&') == answer) {
      button->click();
      return;
    }
  }
  ADD_FAILURE() << "no button \"" << answer.toStdString() << "\" in the modal window \""
                << modal->windowTitle().toStdString() << "\"";
  Dismiss(*modal);
}
