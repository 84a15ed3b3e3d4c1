#include "modal_answerer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

ModalAnswerer::ModalAnswerer(QString answer) : answer_(std::move(answer)) {
  poll_.setInterval(0);
  QObject::connect(&poll_, &QTimer::timeout, [this] { AnswerActiveModal(); });
  poll_.start();
}

void ModalAnswerer::AnswerActiveModal() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || modal == answered_ || !modal->isVisible()) return;
  const auto* box = qobject_cast<QMessageBox*>(modal);
  seen_.push_back({modal->windowTitle(), box != nullptr ? box->text() : QString()});
  answered_ = modal;
  for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
    if (button->text().remove(u'&') == answer_) {
      button->click();
      return;
    }
  }
  ADD_FAILURE() << "no button \"" << answer_.toStdString() << "\" in the modal window \""
                << modal->windowTitle().toStdString() << "\"";
  modal->close();
}
