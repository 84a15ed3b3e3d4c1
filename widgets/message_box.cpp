#include "message_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <vector>

namespace {

// Escape and the close box choose Cancel where it is shown and no button otherwise; a plain
// QMessageBox would choose its only button, or refuse to close.
class ClosableMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;
  bool hasCancel = false;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!hasCancel && event->matches(QKeySequence::Cancel)) {
      reject();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    if (hasCancel) {
      QMessageBox::closeEvent(event);
    } else {
      QDialog::closeEvent(event);  // NOLINT(bugprone-parent-virtual-call): QMessageBox's refuses
    }
  }
};

QMessageBox::Icon IconOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning:
      return QMessageBox::Warning;
    case TMsgDlgType::mtError:
      return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
      return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
      return QMessageBox::Question;
    case TMsgDlgType::mtCustom:
      break;
  }
  return QMessageBox::NoIcon;
}

struct ButtonKind {
  const char* text;  // German, whatever translations are installed
  TModalResult result;
};

ButtonKind KindOf(TMsgDlgBtn button) {
  switch (button) {
    case TMsgDlgBtn::mbYes:
      return {"Ja", TModalResult::mrYes};
    case TMsgDlgBtn::mbNo:
      return {"Nein", TModalResult::mrNo};
    case TMsgDlgBtn::mbCancel:
      return {"Abbrechen", TModalResult::mrCancel};
    case TMsgDlgBtn::mbOK:
      break;
  }
  return {"OK", TModalResult::mrOk};
}

}  // namespace

namespace {

// The box with `choices` as its buttons; `defaultIndex` is the one Enter presses, `cancelIndex`
// the one Escape and the close box choose (-1: none, they close the box without a choice).
// Returns the index of the button chosen, -1 for none.
int ShowBox(QWidget* owner, const QString& caption, const QString& text, TMsgDlgType type,
            const QStringList& choices, qsizetype defaultIndex, qsizetype cancelIndex) {
  ClosableMessageBox box(owner != nullptr ? owner : QApplication::activeWindow());
  box.setWindowTitle(caption);
  box.setText(text);
  box.setTextFormat(Qt::PlainText);
  box.setIcon(IconOf(type));
  std::vector<QAbstractButton*> shown;
  for (qsizetype i = 0; i < choices.size(); ++i) {
    // One role for all keeps them in the order given; Enter and Escape are assigned explicitly.
    QPushButton* button = box.addButton(choices[i], QMessageBox::ActionRole);
    shown.push_back(button);
    if (i == defaultIndex) box.setDefaultButton(button);
    if (i == cancelIndex) {
      box.setEscapeButton(button);
      box.hasCancel = true;
    }
  }
  box.exec();
  const auto chosen = std::find(shown.begin(), shown.end(), box.clickedButton());
  return chosen == shown.end() ? -1 : static_cast<int>(chosen - shown.begin());
}

}  // namespace

TModalResult MessageDlg(QWidget* owner, const QString& caption, const QString& text,
                        TMsgDlgType type, std::initializer_list<TMsgDlgBtn> buttons,
                        TMsgDlgBtn defaultButton) {
  QStringList texts;
  std::vector<TModalResult> results;
  qsizetype defaultIndex = -1;
  qsizetype cancelIndex = -1;
  for (TMsgDlgBtn button : buttons) {
    const ButtonKind kind = KindOf(button);
    if (button == defaultButton) defaultIndex = texts.size();
    if (button == TMsgDlgBtn::mbCancel) cancelIndex = texts.size();
    texts << QString::fromUtf8(kind.text);
    results.push_back(kind.result);
  }
  const int chosen = ShowBox(owner, caption, text, type, texts, defaultIndex, cancelIndex);
  return chosen < 0 ? TModalResult::mrNone : results[static_cast<std::size_t>(chosen)];
}

int MessageDlgChoice(QWidget* owner, const QString& caption, const QString& text, TMsgDlgType type,
                     const QStringList& choices) {
  return ShowBox(owner, caption, text, type, choices, 0, -1);
}

int ChoiceDlg(QWidget* owner, const QString& caption, const QString& text, TMsgDlgType type,
              const QStringList& buttons, int defaultButton) {
  const int chosen = ShowBox(owner, caption, text, type, buttons, defaultButton, defaultButton);
  return chosen < 0 ? defaultButton : chosen;
}
