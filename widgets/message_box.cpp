#include "message_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <map>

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

TModalResult MessageDlg(QWidget* owner, const QString& caption, const QString& text,
                        TMsgDlgType type, std::initializer_list<TMsgDlgBtn> buttons,
                        TMsgDlgBtn defaultButton) {
  ClosableMessageBox box(owner != nullptr ? owner : QApplication::activeWindow());
  box.setWindowTitle(caption);
  box.setText(text);
  box.setTextFormat(Qt::PlainText);
  box.setIcon(IconOf(type));
  std::map<QAbstractButton*, TModalResult> results;
  for (TMsgDlgBtn button : buttons) {
    const ButtonKind kind = KindOf(button);
    // One role for all keeps them in the order given; Enter and Escape are assigned explicitly.
    QPushButton* shown = box.addButton(QString::fromUtf8(kind.text), QMessageBox::ActionRole);
    results[shown] = kind.result;
    if (button == defaultButton) box.setDefaultButton(shown);
    if (button == TMsgDlgBtn::mbCancel) {
      box.setEscapeButton(shown);
      box.hasCancel = true;
    }
  }
  box.exec();
  const auto chosen = results.find(box.clickedButton());
  return chosen != results.end() ? chosen->second : TModalResult::mrNone;
}
