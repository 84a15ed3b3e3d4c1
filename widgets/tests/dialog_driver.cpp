// dialog_driver.cpp - the user's hand on the directory dialog in tests.
#include "dialog_driver.h"

#include <grp.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

#include "dbf_test_support.h"

namespace {

// Compares the whole path kept under Qt::UserRole, not the shown text, and the match is exact.
// Null means not listed.
QTreeWidgetItem* ItemOf(QTreeWidget* list, const QString& directory) {
  for (QTreeWidgetItemIterator it(list); *it; ++it) {
    if ((*it)->data(0, Qt::UserRole).toString() == directory) return *it;
  }
  return nullptr;
}

// The rights of the ...Other kind for group and others and, where `owner`, for the owner too,
// who else keeps all. Qt keeps one hex digit for each: others 0x00n, group 0x0n0, owner 0xn000.
bool SetRights(const QString& path, QFile::Permissions rights, bool owner) {
  const int other = static_cast<int>(rights.toInt() & 0x7);
  const int own = owner ? other : 0x7;
  return QFile::setPermissions(path, QFile::Permissions::fromInt(other | other << 4 | own << 12));
}

}  // namespace

std::string DescribeActiveModal() {
  const QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr) return "none";
  std::string description = std::string(modal->metaObject()->className()) + " \"" +
                            modal->windowTitle().toStdString() + "\"";
  if (const auto* box = qobject_cast<const QMessageBox*>(modal)) {
    description += ": " + box->text().toStdString();
  }
  return description;
}

std::shared_ptr<const SeenBox> AnswerNextBox(SelectDirectoryDialog& dialog, const QString& answer) {
  auto seen = std::make_shared<SeenBox>();
  // Tied to the dialog: when no box comes, the answer dies with the dialog unused.
  QTimer::singleShot(0, &dialog, [&dialog, answer, seen] {
    QWidget* box = QApplication::activeModalWidget();
    // No box came: leaving without a failure lets a test expect just that through `shown`.
    if (box == nullptr || box == &dialog) return;
    seen->shown = true;
    seen->caption = box->windowTitle();
    for (const QLabel* label : box->findChildren<QLabel*>()) seen->text += label->text();
    for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
      if (button->text().remove('&') == answer) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
    }
    // A box without the wanted button is closed, or its modal loop would hang the test.
    ADD_FAILURE() << "no button " << answer.toStdString() << " in the box";
    box->close();
  });
  return seen;
}

void ClickInList(SelectDirectoryDialog& dialog, const QString& directory, bool twice) {
  QTreeWidget* list = dialog.DirectoryList();
  QTreeWidgetItem* item = ItemOf(list, directory);
  ASSERT_NE(item, nullptr) << "not listed: " << directory.toStdString();
  // An item scrolled out of view has its rectangle outside the viewport, where the click would
  // miss it.
  list->scrollToItem(item);
  // Through the window, so that the platform's press-release-press makes the double-click.
  const QPoint where = list->viewport()->mapTo(&dialog, list->visualItemRect(item).center());
  if (twice) {
    QTest::mouseDClick(dialog.windowHandle(), Qt::LeftButton, {}, where);
  } else {
    QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {}, where);
  }
}

void ChooseDrive(SelectDirectoryDialog& dialog, const QString& drive) {
  QComboBox* drives = dialog.DriveList();
  const int index = drives->findText(drive);
  ASSERT_GE(index, 0) << "no drive " << drive.toStdString();
  // Setting the index from code does not emit activated, so the signal follows by hand, once the
  // index is in place.
  drives->setCurrentIndex(index);
  emit drives->activated(index);  // what a choice in the drop-down list sends
}

void TypeName(SelectDirectoryDialog& dialog, const QString& text) {
  QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier);
  QTest::keyClick(dialog.NameEdit(), Qt::Key_Backspace);
  QTest::keyClicks(dialog.NameEdit(), text);
}

void ClickOk(SelectDirectoryDialog& dialog) {
  QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
}

bool UnprivilegedScope::Possible() {
  return geteuid() != 0 || (seteuid(dbf_test::kNobody) == 0 && seteuid(0) == 0);
}

UnprivilegedScope::UnprivilegedScope() : wasRoot_(geteuid() == 0), group_(getegid()) {
  if (!wasRoot_) return;
  groups_.resize(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
  if (getgroups(static_cast<int>(groups_.size()), groups_.data()) < 0) groups_.clear();
  // The groups first: without root's user id they could no longer be changed.
  if (setgroups(0, nullptr) != 0 || setegid(dbf_test::kNobody) != 0 ||
      seteuid(dbf_test::kNobody) != 0) {
    ADD_FAILURE() << "cannot give up root";
  }
}

UnprivilegedScope::~UnprivilegedScope() {
  if (wasRoot_ &&
      (seteuid(0) != 0 || setegid(group_) != 0 || setgroups(groups_.size(), groups_.data()) != 0)) {
    ADD_FAILURE() << "cannot return to root";
  }
}

bool LetOtherUserIn(const QString& path) { return SetRights(path, kLookInside, false); }

bool RestrictOtherUser(const QString& path, QFile::Permissions rights) {
  return SetRights(path, rights, geteuid() != 0);
}
