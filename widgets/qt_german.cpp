#include "qt_german.h"

#include <QAction>
#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>

namespace qt_german {
namespace {

// Names the standard actions of each menu as it is shown.
class StandardActionNamer final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* menu = qobject_cast<QMenu*>(watched)) NameStandardActions(*menu);
    }
    return false;
  }
};

}  // namespace

bool Install(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (translator->load("qtbase_de", QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(translator)) {
    return true;
  }
  delete translator;
  app.installEventFilter(new StandardActionNamer(&app));
  return false;
}

void NameStandardActions(QMenu& menu) {
  // Qt names the actions by object name from Qt 6.5 on; before, its English texts tell them.
  static const struct {
    const char* objectName;
    const char* english;
    const char* german;
  } kNames[] = {
      {"edit-undo", "&Undo", "&Rückgängig"},           {"edit-redo", "&Redo", "Wieder&herstellen"},
      {"edit-cut", "Cu&t", "&Ausschneiden"},           {"edit-copy", "&Copy", "&Kopieren"},
      {"edit-paste", "&Paste", "Einf&ügen"},           {"edit-delete", "Delete", "Löschen"},
      {"select-all", "Select All", "Alles auswählen"},
  };
  for (QAction* action : menu.actions()) {
    const QString text = action->text().section('\t', 0, 0);
    const QString shortcut = action->text().section('\t', 1);
    for (const auto& name : kNames) {
      if (action->objectName() == QLatin1String(name.objectName) ||
          text == QLatin1String(name.english)) {
        // Keeps the shortcut that Qt appends after a tab.
        action->setText(QString::fromUtf8(name.german) +
                        (shortcut.isEmpty() ? QString() : '\t' + shortcut));
        break;
      }
    }
  }
}

}  // namespace qt_german
