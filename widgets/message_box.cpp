#include "message_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <map>

namespace {

// Escape and the close box choose Cancel where it is shown (or the escape button the caller
// set) and no button otherwise; a plain QMessageBox would choose its only button, or refuse to
// close.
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
      QDialog::closeEvent(event);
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

// The box's window, text and icon, before its buttons.
void Prepare(ClosableMessageBox& box, const QString& caption, const QString& text,
             TMsgDlgType type) {
  box.setWindowTitle(caption);
  box.setText(text);
  box.setTextFormat(Qt::PlainText);
  box.setIcon(IconOf(type));
}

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
  Prepare(box, caption, text, type);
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

int ChoiceDlg(QWidget* owner, const QString& caption, const QString& text, TMsgDlgType type,
              const QStringList& buttons, int defaultButton) {
  ClosableMessageBox box(owner != nullptr ? owner : QApplication::activeWindow());
  Prepare(box, caption, text, type);
  std::map<QAbstractButton*, int> chosen;
  for (int i = 0; i < buttons.size(); ++i) {
    QPushButton* shown = box.addButton(buttons[i], QMessageBox::ActionRole);
    chosen[shown] = i;
    if (i == defaultButton) {
      box.setDefaultButton(shown);
      box.setEscapeButton(shown);
      box.hasCancel = true;
    }
  }
  box.exec();
  const auto found = chosen.find(box.clickedButton());
  return found != chosen.end() ? found->second : defaultButton;
}
