// dialog_driver.h - drives the directory dialog from inside its modal loop as a user would:
// clicks, keys and answers to the message boxes it opens; and acting without root's rights.
#ifndef VELLAMOR_WIDGETS_TESTS_DIALOG_DRIVER_H
#define VELLAMOR_WIDGETS_TESTS_DIALOG_DRIVER_H

#include <gtest/gtest.h>
#include <sys/types.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "jv_select_directory.h"
#include "modal_answerer.h"
#include "select_directory_dialog.h"

// What the active modal window is, for a failure message: its class, its title and, for a
// message box, its text; "none" when there is none.
std::string DescribeActiveModal();

// Shows `directoryDialog`'s dialog, of class Dialog, and runs `script` on it from inside its modal
// loop; returns what Execute returns (or lets its exception through). A dialog the script leaves
// open is cancelled, as a failure; when the dialog is not what shows, the test fails at once and
// every modal window is ended until Execute returns, so that a wrong expectation cannot hang it.
template <class Dialog = SelectDirectoryDialog>
bool ExecuteWith(TJvSelectDirectory& directoryDialog,
                 const std::type_identity_t<std::function<void(Dialog&)>>& script) {
  QObject guard;
  std::optional<ModalAnswerer> dismisser;
  QTimer::singleShot(0, &guard, [&script, &dismisser] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      ADD_FAILURE() << "no " << Dialog::staticMetaObject.className()
                    << " is the active modal window, but " << DescribeActiveModal();
      dismisser.emplace(ModalAnswerer::kDismiss);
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

// Acts as the tests' other user (dbf_test::kNobody, without root's groups) while it lives, so
// that permissions bind when the tests run as root; a no-op otherwise, the other user being the
// one that runs the tests. The saved user id lets the destructor return to root.
class UnprivilegedScope {
 public:
  static bool Possible();
  UnprivilegedScope();
  ~UnprivilegedScope();
  UnprivilegedScope(const UnprivilegedScope&) = delete;
  UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

 private:
  bool wasRoot_;
  gid_t group_;
  std::vector<gid_t> groups_;
};

// Lets the other user look inside `path`, a directory of the test's own: its owner keeps all
// rights, group and others may list and enter it.
bool LetOtherUserIn(const QString& path);
// Gives the other user exactly the `rights` (of the ...Other kind) on `path`: as root to group
// and others (the owner, root, keeps all rights); as any other user, who is the other user
// itself, to the owner too (the test gives them back before its directory is removed).
bool RestrictOtherUser(const QString& path, QFile::Permissions rights);

inline constexpr QFile::Permissions kLookInside = QFile::ReadOther | QFile::ExeOther;

#endif
