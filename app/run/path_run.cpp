// path_run.cpp - the rewrite run: forecast, then stretch by stretch plan, log and apply, then
// the final refresh and flush.
#include "path_run.h"

#include <utility>

#include "path_field.h"
#include "run_lock.h"
#include "run_log.h"
#include "run_messages.h"

namespace {

// Some 60,000 changes of the demo table a stretch: few syncs of the log, bounded memory.
constexpr std::size_t kStretchRoom = std::size_t{8} << 20;
constexpr std::size_t kLeftAloneNamed = 10;

// Keeps the table's controls from following every record (see TAdsTable::DisableControls)
// while the walk goes on. Wake lets them catch up at the walk's end, raising what they raise;
// on the way out of a failed walk the destructor wakes them instead and drops what they raise,
// since the walk's own failure is the one to report (a destructor must not throw).
class ControlsAtRest {
 public:
  explicit ControlsAtRest(TAdsTable& table) : table_(table) { table_.DisableControls(); }
  ~ControlsAtRest() {
    try {
      Wake();
    } catch (...) {
      // The next operation on the table reports the failure again.
    }
  }
  ControlsAtRest(const ControlsAtRest&) = delete;
  ControlsAtRest& operator=(const ControlsAtRest&) = delete;

  void Wake() {
    if (std::exchange(woken_, true)) return;
    table_.EnableControls();
  }

 private:
  TAdsTable& table_;
  bool woken_ = false;
};

// The run decided about the indexes before its first write; while it walks (the window takes no
// input then), a save that would leave one behind raises instead of asking.
class NoIndexQuestions {
 public:
  explicit NoIndexQuestions(TAdsTable& table)
      : table_(table), question_(std::exchange(table.OnIndexesNotKept, {})) {}
  ~NoIndexQuestions() { table_.OnIndexesNotKept = std::move(question_); }
  NoIndexQuestions(const NoIndexQuestions&) = delete;
  NoIndexQuestions& operator=(const NoIndexQuestions&) = delete;

 private:
  TAdsTable& table_;
  decltype(TAdsTable::OnIndexesNotKept) question_;
};

// One run's walk; its buffers keep their room, so that a record costs no allocation.
class Walk {
 public:
  // `stretch` holds the first stretch as the forecast planned it, and planFrom where the next
  // begins (0: none).
  Walk(TAdsTable& table, const RunTexts& texts, RunListener& listener, RunLog& log,
       KeptIndexes& indexes, RunSummary& summary, PlannedChanges& stretch)
      : table_(table),
        field_(*table.FieldByName(kPathField)),
        rule_(field_, texts),
        listener_(listener),
        log_(log),
        indexes_(indexes),
        summary_(summary),
        stretch_(stretch) {}
  // A failed walk may leave a stretch being logged, whose changes this walk owns; that failure
  // is not the one to report.
  ~Walk() {
    try {
      log_.WaitForRecorded();
    } catch (const Exception&) {
    }
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  void Go(std::uint32_t planFrom) {
    if (table_.Editing()) {
      const bool inserting = table_.State() == TDataSetState::dsInsert;
      SavePendingRecord();
      // The new row is the last record, and the walk ends with it.
      if (inserting) return;
    }
    // The forecast read up to the last record; records appended since count as visited too.
    std::uint32_t lastRead = table_.RecordCount();
    const std::uint32_t forecastLast = lastRead;
    // While a stretch is applied, the next one's lines go to the disk on a thread of their own;
    // its records are written only once they are there.
    log_.Record(stretch_);
    PlannedChanges* applying = &stretch_;
    PlannedChanges* planned = &following_;
    const auto apply = [this](const PlannedChanges::Record& record) { Apply(record); };
    for (std::uint32_t next = planFrom; next != 0; std::swap(applying, planned)) {
      planned->Reserve(kStretchRoom);
      next = PlanStretch(table_, field_, rule_, next, *planned, &lastRead);
      log_.BeginRecording(*planned);
      applying->ForEach(apply);
      // Not held while the next stretch's lines wait for the disk.
      indexes_.Pause();
      log_.WaitForRecorded();
    }
    applying->ForEach(apply);
    indexes_.Pause();
    if (lastRead > forecastLast) summary_.visited += lastRead - forecastLast;
  }

 private:
  // The user's pending edit or new row: its buffer, not the file, holds what is saved, under the
  // lock the edit holds already.
  void SavePendingRecord() {
    const std::uint32_t planned = table_.RecNo();
    const std::string_view stored = field_.StoredTextOf(table_.CurrentRecordBytes());
    const bool changes = rule_.Apply(stored, result_);
    std::string fieldBefore;  // to put back into the user's edit when the save fails
    if (changes) {
      if (result_.refusal) RaiseRefusal(planned);
      before_.assign(stored);
      fieldBefore = table_.CurrentRecordBytes().substr(field_.Def().offset, field_.Size());
      LogOne(planned, before_, result_.bytes);
      table_.SetFieldBytes(field_, result_.bytes);
    }
    // The user's other fields may be in a key too: the engine keeps the keys of whatever the
    // save writes, and the save asks about indexes it would leave behind.
    try {
      table_.Post();
    } catch (const Exception&) {
      if (changes) table_.SetFieldBytes(field_, fieldBefore);
      throw;
    }
    if (!changes) return;
    // Another program may have appended meanwhile: the new row then got a later number, which
    // its line names too.
    if (table_.RecNo() != planned) LogOne(table_.RecNo(), before_, result_.bytes);
    Saved(before_, result_.bytes);
  }

  void Apply(const PlannedChanges::Record& planned) {
    table_.MoveBy(static_cast<int>(static_cast<std::int64_t>(planned.recno) - table_.RecNo()));
    table_.Edit();
    try {
      const std::string_view stored = field_.StoredTextOf(table_.CurrentRecordBytes());
      std::string_view oldStored = planned.oldStored;
      std::string_view newStored = planned.newStored;
      const bool changedSincePlan = stored != planned.oldStored;
      if (changedSincePlan) {
        // Another program changed the record since the plan: the rule applies to what it holds
        // now, and the log must say so before the record is written.
        if (!rule_.Apply(stored, result_)) {
          table_.Cancel();
          LeftAlone(planned.recno);
          return;
        }
        if (result_.refusal) RaiseRefusal(planned.recno);
        before_.assign(stored);  // `stored` views the edit buffer, which the set overwrites
        LogOne(planned.recno, before_, result_.bytes);
        oldStored = before_;
        newStored = result_.bytes;
      }
      // The engine replaces the record's keys as it writes it; a record changed since the plan
      // is shown to the indexes by the save itself.
      table_.SetFieldBytes(field_, newStored);
      table_.Post();
      Saved(oldStored, newStored);
    } catch (...) {
      table_.Cancel();
      throw;
    }
  }

  void LogOne(std::uint32_t recno, std::string_view oldStored, std::string_view newStored) {
    one_.Clear();
    one_.Add(recno, oldStored, newStored);
    log_.Record(one_);
  }

  void Saved(std::string_view oldStored, std::string_view newStored) {
    ++summary_.changed;
    listener_.Saved(SavedChange(field_, table_.RecNo(), oldStored, newStored));
    listener_.BetweenRecords();
  }

  void LeftAlone(std::uint32_t recno) {
    ++summary_.leftAlone;
    if (summary_.firstLeftAlone.size() < kLeftAloneNamed) summary_.firstLeftAlone.push_back(recno);
    listener_.BetweenRecords();
  }

  [[noreturn]] void RaiseRefusal(std::uint32_t recno) const {
    table_.RaiseError("Datensatz " + std::to_string(recno) + ": " + *result_.refusal);
  }

  TAdsTable& table_;
  TField& field_;
  const PathRule rule_;
  RunListener& listener_;
  RunLog& log_;
  KeptIndexes& indexes_;
  RunSummary& summary_;
  PlannedChanges& stretch_;
  PlannedChanges following_;  // the stretch planned and logged while the one before is applied
  PlannedChanges one_;        // a single line: a pending record's, or one the record changed since
  PathRule::Result result_;
  std::string before_;  // the path's stored bytes as read under the lock, when they changed
};

}  // namespace

PathChange SavedChange::Decoded() const {
  PathChange change{recno_, {}, {}};
  field_.DecodeText(oldStored_, change.oldPath);
  field_.DecodeText(newStored_, change.newPath);
  return change;
}

ERunRefused::ERunRefused(const TAdsTable& table, ForecastResult forecast)
    : EDatabaseError(table.Name() + ": " + DescribeRefusal(forecast)),
      forecast_(std::move(forecast)) {}

ERunStopped::ERunStopped(RunSummary soFar, const std::string& failure)
    : EDatabaseError(failure + "\n" + DescribeStop(soFar)), soFar_(std::move(soFar)) {}

RunSummary RunPathRewrite(TAdsTable& table, const RunTexts& texts, const RunOptions& options,
                          RunListener& listener) {
  // Before the forecast: a second run must not walk behind this one, nor forecast a table that
  // this one is rewriting.
  const RunLockGuard oneRunAtATime(table);
  // Text typed into a control but not yet in its field (an open grid cell) goes in first: the
  // forecast and the rule must see the path the user typed, and the controls, disabled during
  // the walk, hear nothing until it ends.
  if (table.Editing()) table.UpdateRecord();
  // Before anything is written, and before the forecast shows them every new record.
  KeptIndexes indexes(table, options.indexChoices);
  PlannedChanges stretch;
  stretch.Reserve(kStretchRoom);
  ForecastResult forecast = ForecastRun(table, texts, {}, &stretch, &indexes);
  if (forecast.refused > 0) throw ERunRefused(table, std::move(forecast));
  indexes.RefuseLeavingBehind();
  RunSummary summary;
  summary.pathField = forecast.pathField;
  summary.visited = forecast.visited;
  summary.behindLast = table.Eof() && table.RecordCount() > 0;
  RunLog log(options.logFile, options.logFiles != nullptr ? *options.logFiles : SystemLogFiles(),
             table.TableFileName(), table.IsOemTable());
  try {
    if (!table.Eof()) {
      indexes.BeginWrites();
      const NoIndexQuestions decidedBefore(table);
      Walk walk(table, texts, listener, log, indexes, summary, stretch);
      ControlsAtRest controlsAtRest(table);
      walk.Go(forecast.planFrom);
      controlsAtRest.Wake();
    }
    table.Refresh();
    // Refresh clears the end-of-table flag; standing at the end again keeps a second click from
    // rewriting the last record once more.
    table.Last();
    // "fertig" promises that the paths are saved; their log lines are already. The keys follow
    // the records they were made from.
    table.FlushFileBuffers();
    indexes.Flush();
  } catch (const Exception& failure) {
    // The keys of the records saved so far go into the files too, and the lock is released.
    std::string text = ErrorBoxText(failure);
    try {
      indexes.Flush();
    } catch (const Exception& indexFailure) {
      text += "\n" + ErrorBoxText(indexFailure);
    }
    if (log.FileName().empty()) throw;
    summary.logFile = log.FileName();
    summary.indexes = indexes.Report();
    throw ERunStopped(std::move(summary), text);
  }
  summary.logFile = log.FileName();
  summary.indexes = indexes.Report();
  return summary;
}
