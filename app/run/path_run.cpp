// path_run.cpp - the rewrite run: forecast, then stretch by stretch plan, log and apply, the
// passes for late changes, then the final refresh and flush; after a stop, the table put where
// a further run begins.
#include "path_run.h"

#include <utility>
#include <vector>

#include "batch_writer.h"
#include "path_field.h"
#include "run_lock.h"
#include "run_log.h"
#include "run_messages.h"

namespace {

// Some 60,000 changes of the demo table a stretch: few syncs of the log, bounded memory.
constexpr std::size_t kStretchRoom = std::size_t{8} << 20;
constexpr std::size_t kRecordsNamed = 10;  // left alone, or still changing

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
  // `stretch` holds the first stretch as the forecast planned it; the walk begins at `first`.
  // It keeps summary.resumeAt at the first record it has not done.
  Walk(TAdsTable& table, const RunTexts& texts, RunListener& listener, RunLog& log,
       KeptIndexes& indexes, RunSummary& summary, PlannedChanges& stretch, std::uint32_t first)
      : table_(table),
        field_(*table.FieldByName(kPathField)),
        rule_(field_, texts),
        writer_(table),
        listener_(listener),
        log_(log),
        indexes_(indexes),
        summary_(summary),
        stretch_(stretch),
        first_(first) {}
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

  // planFrom: where the stretch after the first begins (0: none).
  void Go(std::uint32_t planFrom) {
    if (table_.Editing()) {
      const bool inserting = table_.State() == TDataSetState::dsInsert;
      SavePendingRecord();
      // The new row is the last record, and the walk ends with it.
      if (inserting) {
        summary_.resumeAt = 0;
        return;
      }
    }
    // The forecast read up to the last record; records appended since count as visited too.
    lastRead_ = table_.RecordCount();
    const std::uint32_t forecastLast = lastRead_;
    MainPass(planFrom);
    summary_.resumeAt = 0;
    const std::uint32_t changedInTime = summary_.changed;
    LatePasses();
    summary_.caughtLate = summary_.changed - changedInTime;
    if (lastRead_ > forecastLast) summary_.visited += lastRead_ - forecastLast;
    summary_.leftAlone = records_.LeftAlone(kRecordsNamed, summary_.firstLeftAlone);
  }

 private:
  void MainPass(std::uint32_t planFrom) {
    // While a stretch is applied, the next one's lines go to the disk on a thread of their own;
    // its records are written only once they are there.
    Log(stretch_);
    PlannedChanges* applying = &stretch_;
    PlannedChanges* planned = &following_;
    StretchPlan plan;
    plan.next = planFrom;
    while (plan.next != 0) {
      planned->Reserve(kStretchRoom);
      plan = PlanStretch(table_, field_, rule_, records_, plan.next, *planned, &lastRead_);
      log_.BeginRecording(*planned);
      MarkLogged(*planned);
      ApplyAll(*applying);
      // Not held while the next stretch's lines wait for the disk.
      indexes_.Pause();
      log_.WaitForRecorded();
      std::swap(applying, planned);
    }
    ApplyAll(*applying);
    indexes_.Pause();
    if (plan.refusedAt != 0) {
      summary_.resumeAt = plan.refusedAt;
      RaiseRefusal(plan.refusedAt, plan.refusal);
    }
  }

  // Records that another program changed to hold the old text after the plan read them (or
  // back to it after the run left them alone): logged and applied as the plan's are.
  void LatePasses() {
    for (int pass = 0; pass < kLatePasses; ++pass) {
      if (!LatePass(true)) return;
    }
    LatePass(false);
  }

  // One pass over the range; applying: its records logged and applied, else counted and named
  // as still changing. Whether it found any. Its stretches take the room of the main pass's.
  bool LatePass(bool applying) {
    PlannedChanges& late = following_;
    bool found = false;
    StretchPlan plan;
    plan.next = first_;
    while (plan.next != 0) {
      late.Reserve(kStretchRoom);
      plan = PlanStretch(table_, field_, rule_, records_, plan.next, late, &lastRead_);
      found = found || !late.Empty() || plan.refusedAt != 0;
      if (applying) {
        Log(late);
        ApplyAll(late);
        indexes_.Pause();
        if (plan.refusedAt != 0) RaiseRefusal(plan.refusedAt, plan.refusal);
        continue;
      }
      late.ForEach([this](const PlannedChanges::Record& record) { StillChanging(record.recno); });
      if (plan.refusedAt != 0) {
        StillChanging(plan.refusedAt);
        plan.next = plan.refusedAt + 1;
      }
    }
    return found;
  }

  void StillChanging(std::uint32_t recno) {
    ++summary_.stillChanging;
    if (summary_.firstStillChanging.size() < kRecordsNamed) {
      summary_.firstStillChanging.push_back(recno);
    }
  }

  void Log(const PlannedChanges& changes) {
    log_.Record(changes);
    MarkLogged(changes);
  }

  void MarkLogged(const PlannedChanges& changes) {
    changes.ForEach(
        [this](const PlannedChanges::Record& record) { records_.MarkLogged(record.recno); });
  }

  void ApplyAll(const PlannedChanges& changes) {
    changes.ForEach([this](const PlannedChanges::Record& record) { Apply(record); });
  }

  // The user's pending edit or new row: its buffer, not the file, holds what is saved, under the
  // lock the edit holds already.
  void SavePendingRecord() {
    const std::uint32_t planned = table_.RecNo();
    const std::string_view record = table_.CurrentRecordBytes();
    const bool changes = rule_.Apply(field_.AnsiTextOf(record), result_);
    std::string fieldBefore;  // to put back into the user's edit when the save fails
    if (changes) {
      if (result_.refusal) RaiseRefusal(planned, *result_.refusal);
      before_.assign(field_.AnsiBytesOf(record));
      fieldBefore = record.substr(field_.Def().offset, field_.Size());
      LogOne(planned, before_, result_.bytes, false);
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
    const std::uint32_t saved = table_.RecNo();
    Done(saved, changes);
    if (!changes) return;
    // Another program may have appended meanwhile: the new row then got a later number, which
    // its line names too.
    if (saved != planned) LogOne(saved, before_, result_.bytes, false);
    records_.MarkLogged(saved);
    Saved(saved, before_, result_.bytes);
  }

  // Under the record's own lock, beside the table's cursor. A failure leaves the record as
  // stored; the writer, ended with the walk, unlocks it.
  void Apply(const PlannedChanges::Record& planned) {
    summary_.resumeAt = planned.recno;
    const std::string_view record = writer_.Lock(planned.recno);
    std::string_view oldAnsi = planned.oldAnsi;
    std::string_view newAnsi = planned.newAnsi;
    if (field_.AnsiBytesOf(record) != planned.oldAnsi) {
      // Another program changed the record since the plan: the rule applies to what it holds
      // now, and the log must say so before the record is written.
      if (!rule_.Apply(field_.AnsiTextOf(record), result_)) {
        writer_.Unlock();
        Done(planned.recno, false);
        listener_.BetweenRecords(planned.recno);
        return;
      }
      if (result_.refusal) RaiseRefusal(planned.recno, *result_.refusal);
      oldAnsi = field_.AnsiBytesOf(record);
      newAnsi = result_.bytes;
      LogOne(planned.recno, oldAnsi, newAnsi, true);
    }
    // The engine replaces the record's keys as it writes it; a record changed since the plan
    // is shown to the indexes by the writer's check.
    writer_.Write(field_, newAnsi);
    Done(planned.recno, true);
    Saved(planned.recno, oldAnsi, newAnsi);
  }

  // The record is done (written: saved with its new path): a stop after this resumes behind it,
  // and reports it as changed.
  void Done(std::uint32_t recno, bool written) {
    if (written) {
      records_.MarkWritten(recno);
      ++summary_.changed;
    }
    summary_.resumeAt = recno + 1;
  }

  void LogOne(std::uint32_t recno, std::string_view oldAnsi, std::string_view newAnsi,
              bool corrects) {
    one_.Clear();
    one_.Add(recno, oldAnsi, newAnsi, corrects);
    log_.Record(one_);
    records_.MarkLogged(recno);
  }

  void Saved(std::uint32_t recno, std::string_view oldAnsi, std::string_view newAnsi) {
    listener_.Saved(SavedChange(field_, recno, oldAnsi, newAnsi));
    listener_.BetweenRecords(recno);
  }

  [[noreturn]] void RaiseRefusal(std::uint32_t recno, const std::string& refusal) const {
    table_.RaiseError("Datensatz " + std::to_string(recno) + ": " + refusal);
  }

  static constexpr int kLatePasses = 3;

  TAdsTable& table_;
  TField& field_;
  const PathRule rule_;
  BatchWriter writer_;
  RunListener& listener_;
  RunLog& log_;
  KeptIndexes& indexes_;
  RunSummary& summary_;
  PlannedChanges& stretch_;
  const std::uint32_t first_;   // where the range begins
  std::uint32_t lastRead_ = 0;  // the last record a plan read
  RunRecords records_;
  PlannedChanges following_;  // the stretch planned and logged while the one before is applied
  PlannedChanges one_;        // a single line: a pending record's, or one the record changed since
  PathRule::Result result_;
  std::string before_;  // the pending record's path as its edit read it
};

// The indexes the run keeps in an order their keys show, for the log.
std::vector<LoggedIndexOrder> KeptOrders(const IndexReport& report) {
  std::vector<LoggedIndexOrder> orders;
  for (const TIndexInfo& index : report.indexes) {
    if (index.state != TIndexState::Kept || index.order == TIndexOrder::Unknown) continue;
    orders.push_back({index.fileName, index.order == TIndexOrder::German});
  }
  return orders;
}

// Makes `resumeAt` current (0: the end) after a stop, reading nothing: the table may be what
// failed. A record that cannot be reached puts the table at its end: a further run then misses
// it rather than walking records twice.
void StandWhereTheWalkStopped(TAdsTable& table, std::uint32_t resumeAt) {
  if (!table.Active() || table.Editing()) return;
  if (resumeAt != 0) {
    try {
      table.FollowWrites(resumeAt);
    } catch (const Exception&) {
      // The count could not be taken (the end as the table last counted it), or a control that
      // caught up was refused as the walk was (the table stands where it should).
    }
    if (table.RecNo() == resumeAt || table.Eof()) return;
  }
  table.StandAtEnd();
}

}  // namespace

PathChange SavedChange::Decoded() const {
  PathChange change{recno_, {}, {}};
  field_.DecodeText(field_.TextPartOf(oldAnsi_), change.oldPath);
  field_.DecodeText(newAnsi_, change.newPath);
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
  // A log that cannot be kept where it is asked for refuses the run before anything else.
  RunLog log(options.logFile,
             options.logFiles != nullptr ? *options.logFiles : ace::SystemFileSystem(),
             table.TableFileName(), table.IsOemTable());
  // Before anything is written, and before the forecast shows them every new record.
  KeptIndexes indexes(table, options.indexChoices);
  PlannedChanges stretch;
  stretch.Reserve(kStretchRoom);
  ForecastResult forecast = ForecastRun(table, texts, {}, &stretch, &indexes);
  if (forecast.refused > 0) throw ERunRefused(table, std::move(forecast));
  indexes.RefuseLeavingBehind();
  log.NameIndexes(KeptOrders(forecast.indexes));
  RunSummary summary;
  summary.pathField = forecast.pathField;
  summary.visited = forecast.visited;
  summary.behindLast = table.Eof() && table.RecordCount() > 0;
  summary.resumeAt = table.Eof() ? 0 : table.RecNo();
  try {
    if (!table.Eof()) {
      indexes.BeginWrites();
      const NoIndexQuestions decidedBefore(table);
      Walk walk(table, texts, listener, log, indexes, summary, stretch, table.RecNo());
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
    StandWhereTheWalkStopped(table, summary.resumeAt);
    if (log.FileName().empty()) throw;
    summary.logFile = log.FileName();
    summary.indexes = indexes.Report();
    throw ERunStopped(std::move(summary), text);
  }
  summary.logFile = log.FileName();
  summary.indexes = indexes.Report();
  return summary;
}
