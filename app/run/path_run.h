// path_run.h - the rewrite run behind the window's "Starten" and the command line, without Qt
// (its rules: README.md).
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

// A record whose path the run changed and saved, as the path field's ANSI bytes before
// (TField::AnsiBytesOf) and after:
// a run saves up to millions of records, and only a listener that shows them pays for their
// decoding.
class SavedChange {
 public:
  SavedChange(const TField& field, std::uint32_t recno, std::string_view oldAnsi,
              std::string_view newAnsi)
      : field_(field), recno_(recno), oldAnsi_(oldAnsi), newAnsi_(newAnsi) {}
  std::uint32_t RecNo() const { return recno_; }
  // The paths as TField::AsString reads them.
  PathChange Decoded() const;

 private:
  const TField& field_;
  std::uint32_t recno_;
  std::string_view oldAnsi_;
  std::string_view newAnsi_;
};

class RunListener {
 public:
  virtual ~RunListener() = default;
  // A record whose path changed was saved; `change` views the run's buffers and lives only for
  // the call.
  virtual void Saved(const SavedChange& /*change*/) {}
  // After record `recno`, which the run locked, before the next. The run writes beside the
  // table's cursor, and the table's controls are at rest during the walk
  // (TAdsTable::DisableControls): the window, when a paint is due, lets the table follow to
  // `recno` (TAdsTable::FollowWrites) and its controls catch up, and then processes its paint
  // events, having let go of the indexes' lock (TAdsIndexes::Write), so that other programs
  // need not wait for a paint.
  virtual void BetweenRecords(std::uint32_t /*recno*/) {}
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

// The run, by the rules of README.md (R1 to R14): a control's pending text goes into its field
// (UpdateRecord); the log's place is checked (R14: a place that is refused raises),
// the indexes beside the table with options.indexChoices (kept_indexes.h; a lock another program
// keeps past the wait, or a failed read, raises), then the forecast (ERunRefused, R2) and the
// indexes it would leave behind (EIndexesNotKept, R3). Then the pending record (R8), the walk
// stretch by stretch (R4 to R7, R9), the passes for late changes (R10) and the end (R11). A
// failure raises where it occurred, as ERunStopped once the log exists (R12).
RunSummary RunPathRewrite(TAdsTable& table, const RunTexts& texts, const RunOptions& options,
                          RunListener& listener);

#endif
