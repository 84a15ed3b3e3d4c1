// dialog_driver.cpp - the user's hand on the directory dialog in tests.
#include "dialog_driver.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Feeds mouse and key events to the dialog's controls and lets a test give up root's rights for a
// while. The click and typing helpers act at once, but AnswerNextBox only queues its answer, so it
// has to be called before the click that opens the box. The answer then runs in the box's own
// event loop and fills a shared record, which the caller reads once that click has returned.
constexpr uid_t kNobody = 65534;

// Compares the whole path kept under Qt::UserRole, not the shown text, and the match is exact.
// Null means not listed.
QTreeWidgetItem* ItemOf(QTreeWidget* list, const QString& directory) {
  for (QTreeWidgetItemIterator it(list); *it; ++it) {
    if ((*it)->data(0, Qt::UserRole).toString() == directory) return *it;
  }
  return nullptr;
}

}  // namespace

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
  return geteuid() != 0 || (seteuid(kNobody) == 0 && seteuid(0) == 0);
}

UnprivilegedScope::UnprivilegedScope() : wasRoot_(geteuid() == 0) {
  if (wasRoot_ && seteuid(kNobody) != 0) ADD_FAILURE() << "cannot give up root";
}

UnprivilegedScope::~UnprivilegedScope() {
  if (wasRoot_ && seteuid(0) != 0) ADD_FAILURE() << "cannot return to root";
}

// With kLookInside the mode becomes 0755, with empty rights 0700.
bool GrantOthers(const QString& path, QFile::Permissions rights) {
  QFile::Permissions granted = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  if (rights & QFile::ReadOther) granted |= QFile::ReadGroup | QFile::ReadOther;
  if (rights & QFile::WriteOther) granted |= QFile::WriteGroup | QFile::WriteOther;
  if (rights & QFile::ExeOther) granted |= QFile::ExeGroup | QFile::ExeOther;
  return QFile::setPermissions(path, granted);
}
