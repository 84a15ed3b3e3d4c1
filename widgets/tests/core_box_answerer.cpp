/*
 * Answers modal boxes from a timer that fires in whatever event loop is running, because an open
 * box blocks the code that opened it. Each new box is recorded before it is answered, as the
 * answer may close it. One that is still active at the next poll fails the test and is forced
 * shut.
 */
#include "core_box_answerer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <algorithm>

BoxAnswerer::BoxAnswerer(QString answer) : answer_(std::move(answer)) {
  QObject::connect(&poll_, &QTimer::timeout, [this] { AnswerActiveBox(); });
  poll_.start(0);
}

void BoxAnswerer::AnswerActiveBox() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr) return;
  // The QPointer turns null when its box is destroyed, so a later box at the same address still
  // counts as new.
  if (box == answered_) {
    ADD_FAILURE() << "the box stayed open after its answer " << answer_.toStdString();
    box->done(0);  // so that the test ends
    return;
  }
  answered_ = box;
  QList<QAbstractButton*> buttons = box->buttons();
  std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
    return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
  });
  SeenBox seen{box->windowTitle(), box->text(), box->icon(), {}, {}};
  for (QAbstractButton* button : buttons) seen.buttons << button->text();
  if (box->defaultButton() != nullptr) seen.defaultButton = box->defaultButton()->text();
  seen_.push_back(seen);

  if (answer_ == QLatin1String(kEscape)) {
    QTest::keyClick(box, Qt::Key_Escape);
    return;
  }
  if (answer_ == QLatin1String(kClose)) {
    box->close();
    return;
  }
  const auto chosen = std::find_if(buttons.begin(), buttons.end(),
                                   [this](QAbstractButton* b) { return b->text() == answer_; });
  // An unknown caption clicks nothing; the next poll then reports the box.
  if (chosen != buttons.end()) (*chosen)->click();
}
