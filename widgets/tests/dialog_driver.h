// dialog_driver.h - drives the directory dialog from inside its modal loop as a user would:
// clicks, keys and answers to the message boxes it opens; and acting without root's rights.
#ifndef VELLAMOR_WIDGETS_TESTS_DIALOG_DRIVER_H
#define VELLAMOR_WIDGETS_TESTS_DIALOG_DRIVER_H

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <type_traits>

#include "jv_select_directory.h"
#include "select_directory_dialog.h"

// Shows `directoryDialog`'s dialog, of class Dialog, and runs `script` on it from inside its modal
// loop; returns what Execute returns (or lets its exception through). A dialog the script leaves
// open is cancelled, as a failure, so that a wrong expectation cannot hang the test.
template <class Dialog = SelectDirectoryDialog>
bool ExecuteWith(TJvSelectDirectory& directoryDialog,
                 const std::type_identity_t<std::function<void(Dialog&)>>& script) {
  QObject guard;
  QTimer::singleShot(0, &guard, [&script] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      ADD_FAILURE() << "no " << Dialog::staticMetaObject.className()
                    << " is the active modal window";
      return;
    }
    // As a window manager does with a newly shown window.
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog)) ADD_FAILURE() << "the dialog did not become active";
    script(*dialog);
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the dialog is still open after the script";
      static_cast<QDialog*>(dialog)->reject();
    }
  });
  return directoryDialog.Execute();
}

struct SeenBox {
  bool shown = false;
  QString caption;
  QString text;
};

// Answers the next message box that opens over `dialog` with the button labelled `answer` and
// records what it showed. No box: the record stays empty.
std::shared_ptr<const SeenBox> AnswerNextBox(SelectDirectoryDialog& dialog, const QString& answer);

// Clicks (`twice`: double-clicks) the entry of `directory` in the directory list.
void ClickInList(SelectDirectoryDialog& dialog, const QString& directory, bool twice);
// Chooses `drive` in the drive list.
void ChooseDrive(SelectDirectoryDialog& dialog, const QString& drive);
// Overwrites the name field as a user does: reached by its mnemonic it is all selected, so the
// first key replaces it all; an empty text empties it.
void TypeName(SelectDirectoryDialog& dialog, const QString& text);
void ClickOk(SelectDirectoryDialog& dialog);

// Acts as an unprivileged user while it lives, so that permissions bind when the tests run as
// root; a no-op otherwise. The saved user id lets the destructor return to root.
class UnprivilegedScope {
 public:
  static bool Possible();
  UnprivilegedScope();
  ~UnprivilegedScope();
  UnprivilegedScope(const UnprivilegedScope&) = delete;
  UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

 private:
  bool wasRoot_;
};

// Gives group and others the `rights` (of the ...Other kind) on `path`, and the owner all rights.
// Group and others alike: a root that gave up only its user id still belongs to root's group.
bool GrantOthers(const QString& path, QFile::Permissions rights);

inline constexpr QFile::Permissions kLookInside = QFile::ReadOther | QFile::ExeOther;

#endif
