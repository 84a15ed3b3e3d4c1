// undo.h - puts back what runs changed, from their log: each logged record whose path field
// `datei` still holds the logged new path gets its old path again, under the record's lock.
#ifndef VELLAMOR_APP_RUN_UNDO_H
#define VELLAMOR_APP_RUN_UNDO_H

#include <cstdint>
#include <string>
#include <vector>

#include "run_log_reader.h"

class TAdsTable;

// The changes of one table, in the log's order.
struct TableChanges {
  std::string table;  // the table file's absolute path, as logged
  std::vector<LoggedChange> changes;
};
// The log's changes grouped by table, the tables in the order in which the log first names them.
std::vector<TableChanges> ChangesByTable(std::vector<LoggedChange> changes);

class UndoListener {
 public:
  virtual ~UndoListener() = default;
  virtual void PutBack(const LoggedChange& change) = 0;  // saved with its old path again
  // The record was not touched, because its path is no longer the logged new one.
  virtual void LeftAlone(const LoggedChange& change, const std::string& currentPath) = 0;
};

struct UndoCount {
  std::uint32_t putBack = 0;
  std::uint32_t leftAlone = 0;
};

// Undoes `changes` (one table's, in the log's order) on the open `table`, last logged first, so
// that a record that several runs changed ends in its first state; under the table's run lock
// (BeginRun: one run or undo at a time, the file still the open one). Each record is locked and
// read again (Edit); when its `datei` reads as the logged new path, the old one is set and the
// record saved (Post); otherwise its lock is released and it is left alone. Before anything is
// written, a record number beyond the table's records raises (the log belongs to another
// table). The table is flushed at the end and on a failure, which raises; the records put back
// before it stay put back.
UndoCount UndoChanges(TAdsTable& table, const std::vector<LoggedChange>& changes,
                      UndoListener& listener);

#endif
