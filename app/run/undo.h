// undo.h - puts back what runs changed, from their log (run_log_reader.h): last line first
// across the whole log, each line judged by what its record holds now, under the record's lock.
//
// The lines that count: a run's line for a record that a later line of the same run corrects
// ("korrigiert": another program had changed the record after the run planned it) is superseded
// and done; what the run wrote is the correction's. Per line that counts: the record's path field
// `datei` holds the logged new path: the old one is put back. It holds the logged old path:
// nothing to do (the run never reached it, or it was put back already). It holds something else:
// another program changed it since, and it is left alone - unless an earlier line of the log (of
// an earlier run) names the same record and finds it in that line's old or new state: then the
// undo had got further already (an undo repeated, or resumed), and the later lines count as
// nothing to do. A record that runs of the log changed more than once and that holds again what
// it held before the first of them (an undo done already, or A -> B then B -> A) is not written
// at all. So an undo repeated, or resumed after it stopped, puts back what is left, finds the
// rest as before and ends with 0, and one repeated after it ended writes nothing.
//
// A log of this version holds the field's exact bytes, which are compared and put back byte for
// byte (NUL padding, what follows a NUL); one of the first version holds the text up to the first
// NUL, compared with what the field reads as.
//
// What it cannot do it names and leaves: a line that is no line of a run (skipped by the reader),
// a line whose record no longer exists (the table was packed); every other line is undone, and
// the program ends with 3. A torn last line is named and left out (its changes were never made).
//
// Tables are told apart by their file (device and inode, symlinks followed), not by how the log
// spells them; each is opened once and held under its run lock (RunLockGuard) for the whole
// undo. Memory does not grow with the log's length: the log is read in blocks, and what is kept
// per table is a few bits a record the log names (in pages of 4,096 records that the log
// touches) and the records whose lines wait for an earlier one.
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

// Undoes the log `logFile`. First the whole log is read and checked, and every table it names
// opened (openTable), its run lock taken and the Clipper indexes beside it checked with
// `choices` and the orders the log's index lines name for them (kept_indexes.h: each index is
// kept in the order its run kept it in, unless `choices` name one for it), before anything is
// written: a file that is no log (ERunLogError), a table that does not open or is held by
// another run, an index lock another program keeps past the wait, and an old path that the field
// cannot store raise, naming the line, and an index of a table that would be left behind raises
// EIndexesNotKept. Then the records that runs of the log changed more than once are looked at
// under their locks, and then the lines, last first, each record moved to without a read
// (MoveBy), locked and read again (Edit) and judged as the top of this file says; a record put
// back has its keys replaced in the kept indexes by the engine, in batches under their lock. A
// refused lock or any other failure stops the undo (EUndoStopped when records were put back).
// Every table is flushed at the end and on a failure, then its indexes; the records put back
// before stay put back, with their keys. Returns the counts and the indexes.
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
