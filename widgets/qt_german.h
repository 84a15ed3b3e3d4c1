// qt_german.h - Qt's own texts in German: Qt's German translations where Debian ships them
// (qt6-translations-l10n), and our names for the edit boxes' context menu where it does not.
#ifndef VELLAMOR_WIDGETS_QT_GERMAN_H
#define VELLAMOR_WIDGETS_QT_GERMAN_H

#include <QCoreApplication>
#include <QMenu>

namespace qt_german {

// Loads qtbase_de.qm from Qt's translations folder into app; where it is not there, names the
// standard actions of every context menu that app shows (NameStandardActions) instead. Returns
// whether Qt's translations were loaded.
bool Install(QCoreApplication& app);

// Names the standard actions of a text box's context menu (by their object names "edit-undo",
// "edit-redo", "edit-cut", "edit-copy", "edit-paste", "edit-delete", "select-all", or by Qt's
// English texts) in German, as Qt's German translations name them.
void NameStandardActions(QMenu& menu);

}  // namespace qt_german

#endif
