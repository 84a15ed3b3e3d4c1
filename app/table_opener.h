// table_opener.h - the non-visual components of the main window with their settings, in one
// place: the connection `connection`, the table `vellamor` and the data source `dataSource`. The
// directory dialog `directoryDialog` keeps all of its component's defaults, so it needs no settings
// here. The old platform's settings that have no knob here are listed once, in table_opener.cpp.
#ifndef VELLAMOR_APP_TABLE_OPENER_H
#define VELLAMOR_APP_TABLE_OPENER_H

#include <memory>
#include <string>

#include "ads_connection.h"
#include "ads_table.h"
#include "data_source.h"

// The members are declared in this order so that destruction runs dataSource first, then vellamor
// (which closes the table), then connection (which disconnects).
struct TableOpener {
  // Creates the three with their settings: unconnected, closed, the source bound to the table.
  TableOpener();

  // "Prüfung": points the connection at `directory` (UTF-8), connects and opens the table. When
  // the table does not open, the connection is released again and the failure raised, so that
  // the directory can be corrected and checked again.
  void OpenTable(const std::string& directory);

  std::unique_ptr<TAdsConnection> connection;
  std::unique_ptr<TAdsTable> table;
  std::unique_ptr<TDataSource> dataSource;
};

// The table file `tableFile` (absolute, UTF-8, as a run's log names it) opened by a TableOpener
// of its own, from the file's directory under the file's name (the engine finds VELLAMOR.DBF for
// vellamor.dbf too, and the log holds the name it found); the result owns the components. For
// the undo of the command line and of the window.
std::shared_ptr<TAdsTable> OpenTableFile(const std::string& tableFile);

#endif
