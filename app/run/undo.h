// undo.h - puts back what runs changed, from their log (run_log_reader.h), by the rules of
// README.md (U1 to U7).
#ifndef VELLAMOR_APP_RUN_UNDO_H
#define VELLAMOR_APP_RUN_UNDO_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads_table.h"
#include "exceptions.h"
#include "kept_indexes.h"
#include "run_log_reader.h"

// Opens the table file `tableFile` (absolute, UTF-8) as the program opens its table; the
// result owns whatever the table needs, and raises when the table does not open.
using LoggedTableOpener = std::function<std::shared_ptr<TAdsTable>(const std::string& tableFile)>;

class UndoListener {
 public:
  virtual ~UndoListener() = default;
  // Before anything is written: the log's last line `line` is incomplete and is left out.
  virtual void TornLastLine(std::uint64_t line) = 0;
  // Before anything is written: line `line` is left out, for `fault` (a German phrase).
  virtual void Skipped(std::uint64_t line, const std::string& fault) = 0;
  // The record of `change` was saved with its old path again.
  virtual void PutBack(const LoggedChange& change) = 0;
  // The record was left alone: it holds `currentPath`, neither of the paths of `change` (the
  // latest of the `lines` lines of the log that name it and were left alone).
  virtual void LeftAlone(const LoggedChange& change, const std::string& currentPath,
                         std::uint64_t lines) = 0;
};

struct UndoCount {
  std::uint64_t logged = 0;           // complete lines of changes in the log
  std::uint64_t putBack = 0;          // their records saved with the old path again
  std::uint64_t alreadyAsBefore = 0;  // nothing to do
  std::uint64_t superseded = 0;       // corrected by a later line of their run
  std::uint64_t leftAlone = 0;        // changed since
  std::uint64_t skipped = 0;          // lines left out: not readable, or their record is gone
  std::vector<IndexReport> indexes;   // beside each table, in the order the log names them
};

// Raised when an undo stops after it put back records (or its final flush fails): the
// failure's text, then how many were put back and from which log, and that the same call puts
// back the rest.
class EUndoStopped : public Exception {
 public:
  EUndoStopped(const Exception& failure, const std::string& logFile, std::uint64_t putBack);
};

// Undoes the log `logFile`. First the check (U1): a file that is no log (ERunLogError), a table
// that does not open or is held by another run, an index lock another program keeps past the
// wait, and an old path that the field cannot store raise, naming the line, and an index of a
// table that would be left behind raises EIndexesNotKept; each index is kept in the order its
// run kept it in, unless `choices` name one for it. Then the records that runs of the log changed
// more than once are looked at (U4), and the lines judged (U2, U3, U5), the records put back with
// their keys (U6). A failure stops the undo: EUndoStopped when records were put back. Returns the
// counts and the indexes.
UndoCount UndoRunLog(const std::string& logFile, const LoggedTableOpener& openTable,
                     UndoListener& listener, const TIndexChoices& choices = {});

// "2 von 3 Änderungen zurückgenommen, 1 schon wie vor dem Lauf." (", ... durch eine Korrektur
// ersetzt", ", ... belassen", ", ... Zeilen unbeachtet" where there are such), without a line
// break.
std::string DescribeUndo(const UndoCount& count);
// "Zeile 7 des Protokolls ist unvollständig (...) und bleibt unbeachtet."
std::string DescribeTornLine(std::uint64_t line);
// "Zeile 7 des Protokolls bleibt unbeachtet: <fault>."
std::string DescribeSkippedLine(std::uint64_t line, const std::string& fault);

#endif
