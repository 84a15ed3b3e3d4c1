// Qt's own texts in German: the edit box's context menu, from Qt's German translations where
// they are installed, from our own names where they are not.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>

#include "core_qt_printers.h"
#include "edit.h"
#include "qt_german.h"

namespace {

// The menu's entries as shown, without "&" and shortcut, separators left out.
QStringList ShownTexts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) {
    if (!action->isSeparator()) texts << action->text().section('\t', 0, 0).remove('&');
  }
  return texts;
}

const QStringList kGerman = {"Rückgängig", "Wiederherstellen", "Ausschneiden",   "Kopieren",
                             "Einfügen",   "Löschen",          "Alles auswählen"};

TEST(QtGerman, TheEditBoxContextMenuIsGerman) {
  TEdit edit;
  edit.setText("C:\\Daten");
  edit.show();
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&edit, &event);
  QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr) << "no context menu";
  EXPECT_EQ(ShownTexts(*menu), kGerman);
  menu->close();
}

// Without Qt's translations the menu holds Qt's English texts, from Qt 6.5 on with object names.
TEST(QtGerman, OurOwnNamesStandInForMissingTranslations) {
  const char* english[][2] = {{"edit-undo", "&Undo\tCtrl+Z"},      {"edit-redo", "&Redo\tCtrl+Y"},
                              {"edit-cut", "Cu&t\tCtrl+X"},        {"edit-copy", "&Copy\tCtrl+C"},
                              {"edit-paste", "&Paste\tCtrl+V"},    {"edit-delete", "Delete"},
                              {"select-all", "Select All\tCtrl+A"}};
  for (const bool withObjectNames : {false, true}) {
    QMenu menu;
    for (const auto& [name, text] : english) {
      QAction* action = menu.addAction(withObjectNames ? "?" : text);
      if (withObjectNames) action->setObjectName(name);
    }
    qt_german::NameStandardActions(menu);
    EXPECT_EQ(ShownTexts(menu), kGerman) << "with object names: " << withObjectNames;
  }
  QMenu menu;
  menu.addAction("&Undo\tCtrl+Z");
  qt_german::NameStandardActions(menu);
  EXPECT_EQ(menu.actions().front()->text(), "&Rückgängig\tCtrl+Z") << "shortcut kept";
}

}  // namespace
