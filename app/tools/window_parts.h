// window_parts.h - the main window's parts as the tests and the tools that drive the window reach
// them: found by the names they keep in main_window.ui, named here by what they do.
#ifndef VELLAMOR_APP_TOOLS_WINDOW_PARTS_H
#define VELLAMOR_APP_TOOLS_WINDOW_PARTS_H

#include <QtGlobal>

#include "ads_table.h"
#include "adv_glow_button.h"
#include "data_source.h"
#include "db_grid.h"
#include "edit.h"
#include "jv_select_directory.h"
#include "main_window.h"

namespace window_parts {

template <class Part>
Part* Find(const MainWindow& window, const char* name) {
  auto* part = window.findChild<Part*>(QString::fromLatin1(name));
  if (part == nullptr)
    qFatal("main_window.ui has no %s named %s", Part::staticMetaObject.className(), name);
  return part;
}

}  // namespace window_parts

inline TEdit* TableDirectoryEdit(const MainWindow& w) {
  return window_parts::Find<TEdit>(w, "Edit1");
}
inline TEdit* OldPathEdit(const MainWindow& w) {
  return window_parts::Find<TEdit>(w, "ealterpfad");
}
inline TEdit* NewPathEdit(const MainWindow& w) {
  return window_parts::Find<TEdit>(w, "eneuerpfad");
}
inline TAdvGlowButton* BrowseOldPathButton(const MainWindow& w) {
  return window_parts::Find<TAdvGlowButton>(w, "AdvGlowButton4");
}
inline TAdvGlowButton* CheckButton(const MainWindow& w) {
  return window_parts::Find<TAdvGlowButton>(w, "AdvGlowButton3");
}
inline TAdvGlowButton* StartButton(const MainWindow& w) {
  return window_parts::Find<TAdvGlowButton>(w, "prok");
}
inline TAdvGlowButton* QuitButton(const MainWindow& w) {
  return window_parts::Find<TAdvGlowButton>(w, "AdvGlowButton5");
}
inline TDBGrid* RecordGrid(const MainWindow& w) {
  return window_parts::Find<TDBGrid>(w, "DBGrid1");
}
inline TJvSelectDirectory* DirectoryDialog(const MainWindow& w) {
  return window_parts::Find<TJvSelectDirectory>(w, "pfad");
}
// The table that "Prüfung" opens, as the grid shows it through its data source; its connection
// is its AdsConnection.
inline TDataSource& GridSource(const MainWindow& w) { return *RecordGrid(w)->DataSource(); }
inline TAdsTable& Table(const MainWindow& w) { return *GridSource(w).DataSet(); }

#endif
