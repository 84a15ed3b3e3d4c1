// unit1_components.h - the non-visual components of the main window with their settings, in one
// place: the connection `vella`, the table `vellamor` and the data source `dsmor`. The directory
// dialog `pfad` keeps all of its component's defaults, so it needs no settings here. The old
// platform's settings that have no knob here are listed once, in unit1_components.cpp.
#ifndef VELLAMOR_APP_UNIT1_COMPONENTS_H
#define VELLAMOR_APP_UNIT1_COMPONENTS_H

#include <memory>
#include <string>

#include "ads_connection.h"
#include "ads_table.h"
#include "data_source.h"

// The members are declared in this order so that destruction runs dsmor first, then vellamor
// (which closes the table), then vella (which disconnects).
struct TForm1Components {
  // Creates the three with their settings: unconnected, closed, the source bound to the table.
  TForm1Components();

  // "Prüfung": points the connection at `directory` (UTF-8), connects and opens the table. When
  // the table does not open, the connection is released again and the failure raised, so that
  // the directory can be corrected and checked again.
  void OpenTable(const std::string& directory);

  std::unique_ptr<TAdsConnection> vella;
  std::unique_ptr<TAdsTable> vellamor;
  std::unique_ptr<TDataSource> dsmor;
};

#endif
