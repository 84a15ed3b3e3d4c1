// path_run.h - the rewrite run behind the window's "Starten" and the command line, without Qt:
// the forecast checks every result (plan.h), then stretch by stretch the planned changes are
// logged durably (run_log.h) and applied under each record's lock.
#ifndef VELLAMOR_APP_RUN_PATH_RUN_H
#define VELLAMOR_APP_RUN_PATH_RUN_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ads_table.h"
#include "exceptions.h"
#include "file_system.h"
#include "plan.h"

struct RunOptions {
  std::string logFile;                  // empty: a new file in the default place
  ace::FileSystem* logFiles = nullptr;  // where the log is written; null: the system's files
  TIndexChoices indexChoices{};         // what the user decided for the indexes beside the table
};

// A record whose path the run changed and saved, as the path field's stored bytes before
// (TField::AnsiBytesOf) and after:
// a run saves up to millions of records, and only a listener that shows them pays for their
// decoding.
class SavedChange {
 public:
  SavedChange(const TField& field, std::uint32_t recno, std::string_view oldStored,
              std::string_view newStored)
      : field_(field), recno_(recno), oldStored_(oldStored), newStored_(newStored) {}
  std::uint32_t RecNo() const { return recno_; }
  // The paths as TField::AsString reads them.
  PathChange Decoded() const;

 private:
  const TField& field_;
  std::uint32_t recno_;
  std::string_view oldStored_;
  std::string_view newStored_;
};

class RunListener {
 public:
  virtual ~RunListener() = default;
  // A record whose path changed was saved; `change` views the run's buffers and lives only for
  // the call.
  virtual void Saved(const SavedChange& /*change*/) {}
  // After a record that the run locked, before the next. The table's controls are at rest
  // during the walk (TAdsTable::DisableControls); the window lets them catch up here and then
  // processes its paint events, having let go of the indexes' lock (TAdsIndexes::Write), so
  // that other programs need not wait for a paint.
  virtual void BetweenRecords() {}
};

struct RunSummary {
  std::string pathField;         // the path field's name as the table has it
  std::uint32_t visited = 0;     // records from the current one to the last
  std::uint32_t changed = 0;     // of them, those saved with a new path
  std::uint32_t caughtLate = 0;  // of those, changed by another program after the plan read them
  std::uint32_t leftAlone = 0;   // planned, but no longer holding the old text when locked
  std::vector<std::uint32_t> firstLeftAlone;  // up to 10 of them, in order
  // Holding the old text again after the last pass for late changes (another program keeps
  // changing them), unwritten; up to 10 of them, in order.
  std::uint32_t stillChanging = 0;
  std::vector<std::uint32_t> firstStillChanging;
  // A run that stopped: the first record it had not done, at which the table stands so that a
  // further run begins there; 0 when it had done its range (the table stands at its end).
  std::uint32_t resumeAt = 0;
  bool behindLast = false;  // the table has records, and the current one was behind the last
  std::string logFile;      // empty when nothing was planned (then no log exists)
  IndexReport indexes;      // the indexes beside the table as the run left them
};

// Raised before anything is written when the forecast finds results the field cannot store;
// Message() is "<table>: " + the listing (run_messages.h).
class ERunRefused : public EDatabaseError {
 public:
  ERunRefused(const TAdsTable& table, ForecastResult forecast);
  const ForecastResult& Forecast() const noexcept { return forecast_; }

 private:
  ForecastResult forecast_;
};

// A run that failed after it had created its log: Message() is the failure's text as the error
// box shows it, then on a line of its own how many records the run changed and where its log is.
class ERunStopped : public EDatabaseError {
 public:
  ERunStopped(RunSummary soFar, const std::string& failure);
  const RunSummary& SoFar() const noexcept { return soFar_; }

 private:
  RunSummary soFar_;
};

// The run, under the table's run lock (one run or undo at a time; released on every way out):
// a control's pending text goes into its field (UpdateRecord); the log's place checked
// (run_log.h: a place that is refused raises, nothing written); the Clipper indexes beside the
// table checked with options.indexChoices (kept_indexes.h; a lock another program keeps past
// the wait, or a failed read, raises); the forecast (raises ERunRefused, nothing written),
// which shows the indexes every new record; an index of the table whose key names the path
// field and that cannot be kept (nor is left by the user's choice) raises EIndexesNotKept,
// nothing written. A pending edit or new row of the user's is saved first, with its path
// replaced (a new row ends the walk). Then, a stretch of records at a time (some megabytes of
// planned changes), the stretch is planned from block reads without locks, its changes logged
// and put on stable storage (with the first, a line for each index kept in an order its keys
// show or the user chose, naming that order), and only its planned records are visited: locked,
// read again, the rule applied to what the record now holds (a changed record gets its line
// anew, marked as a correction, durably, before it is written; one no longer holding the old
// text is left as it is, counted and named), saved (the engine replaces its keys in the kept
// indexes, in a batch that holds their lock some milliseconds at most), unlocked. The indexes'
// lock is let go at the end of each stretch. Records the plan found unchanged are neither
// locked nor read again. A record whose result the field cannot store, found by a later
// stretch's plan (another program changed it since the forecast), ends the walk before it,
// with its reason.
//
// Before "fertig", passes for late changes: the range is read again in blocks, and records that
// now hold the old text and that the run has not written (another program changed them after
// the plan read them) are logged and visited as above, until a pass finds none; after three
// such passes, what still holds the old text is named, unwritten. So the result is what a walk
// record by record would give. At the end: refresh, stand at the end, flush the table, then the
// indexes.
//
// A failure raises and ends the run where it occurred (records saved before stay saved, with
// their keys and their log lines), as ERunStopped once the log exists. The table then stands at
// the first record the run had not done, so that a further run (the window's next click, or the
// command line's --ab) replaces nothing twice: the record it stopped at, left as stored and
// unlocked; after the last record saved when it stopped between records; at its end (read
// nothing) when the walk was done. A pending edit of the user's goes on with its path as it was.
RunSummary RunPathRewrite(TAdsTable& table, const RunTexts& texts, const RunOptions& options,
                          RunListener& listener);

#endif
