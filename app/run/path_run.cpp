// path_run.cpp - the rewrite run: forecast, then record by record under its lock, then the
// final refresh and flush.
#include "path_run.h"

#include <optional>
#include <utility>

#include "run_lock.h"
#include "run_log.h"
#include "run_rules.h"

namespace {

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

// What one run carries from record to record; the buffers keep their room, so that a record
// costs no allocation.
struct Walk {
  Walk(TAdsTable& table, const RunTexts& texts, RunListener& listener, RunLog& log,
       RunSummary& summary)
      : table(table),
        field(*table.FieldByName(run_rules::kPathField)),
        rule(field, texts),
        listener(listener),
        log(log),
        tableFile(table.TableFileName()),
        summary(summary) {}

  TAdsTable& table;
  TField& field;
  const run_rules::PathRule rule;
  RunListener& listener;
  RunLog& log;
  const std::string tableFile;
  RunSummary& summary;
  run_rules::PathRule::Result result;
  std::string storedBefore;  // the path's stored bytes as read under the lock
};

// Locks and rereads the current record (unless an edit of the user's is pending), replaces in
// its path and saves it. On failure the record is left as stored: an edit the run began is
// cancelled, a pending edit of the user's goes on with its path as it was.
void RewriteCurrentRecord(Walk& walk) {
  TAdsTable& table = walk.table;
  TField& field = walk.field;
  const bool userEditPending = table.Editing();
  table.Edit();
  // Another program may have changed the record since the forecast: the rule is applied, and
  // its result checked, again on what was read under the lock.
  const std::string_view stored = field.StoredTextOf(table.CurrentRecordBytes());
  const bool changes = walk.rule.Apply(stored, walk.result);
  std::string fieldBefore;  // the field's bytes before, to put back into a user's edit
  if (changes) {
    try {
      if (walk.result.refusal) {
        table.RaiseError("Datensatz " + std::to_string(table.RecNo()) + ": " +
                         *walk.result.refusal);
      }
      walk.log.Create(walk.tableFile, table.IsOemTable());
      // `stored` views the edit buffer, which SetFieldBytes overwrites.
      walk.storedBefore.assign(stored);
      if (userEditPending) {
        fieldBefore = table.CurrentRecordBytes().substr(field.Def().offset, field.Size());
      }
      table.SetFieldBytes(field, walk.result.bytes);
    } catch (...) {
      if (!userEditPending) table.Cancel();
      throw;
    }
  }
  try {
    table.Post();
  } catch (const Exception&) {
    if (!userEditPending) {
      table.Cancel();
    } else if (changes) {
      table.SetFieldBytes(field, fieldBefore);
    }
    throw;
  }
  ++walk.summary.visited;
  if (!changes) return;
  ++walk.summary.changed;
  const SavedChange change(field, table.RecNo(), walk.storedBefore, walk.result.bytes);
  walk.log.Append(change.RecNo(), walk.storedBefore, walk.result.bytes);
  walk.listener.Saved(change);
}

std::string DescribeRefusal(const ForecastResult& forecast) {
  std::string text = "Nichts wurde geändert: " + std::to_string(forecast.refused) +
                     (forecast.refused == 1 ? " Datensatz bekäme" : " Datensätze bekämen") +
                     " einen Pfad, den das Feld datei nicht speichern kann";
  for (const auto& [recno, reason] : forecast.firstRefusals) {
    text += "\nDatensatz " + std::to_string(recno) + ": " + reason;
  }
  if (forecast.refused > forecast.firstRefusals.size()) {
    text +=
        "\nund " + std::to_string(forecast.refused - forecast.firstRefusals.size()) + " weitere";
  }
  if (!forecast.staleIndexes.empty()) {
    text += "\n" + run_rules::DescribeStaleIndexes(forecast.staleIndexes);
  }
  return text;
}

// "3 von 12 Datensätzen", the verb left to the caller.
std::string CountLine(std::uint32_t changed, std::uint32_t visited) {
  return std::to_string(changed) + " von " + std::to_string(visited) +
         (visited == 1 ? " Datensatz" : " Datensätzen");
}

std::string StaleIndexLines(const std::vector<std::string>& indexes) {
  return indexes.empty() ? std::string() : "\n" + run_rules::DescribeStaleIndexes(indexes);
}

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

RunSummary RunPathRewrite(TAdsTable& table, const RunTexts& texts, const RunOptions& options,
                          RunListener& listener) {
  // Before the forecast: a second run must not walk behind this one, nor forecast a table that
  // this one is rewriting.
  const RunLockGuard oneRunAtATime(table);
  // Text typed into a control but not yet in its field (an open grid cell) goes in first: the
  // forecast and the rule must see the path the user typed, and the controls, disabled during
  // the walk, hear nothing until it ends.
  if (table.Editing()) table.UpdateRecord();
  ForecastResult forecast = ForecastRun(table, texts);
  if (forecast.refused > 0) throw ERunRefused(table, std::move(forecast));
  RunSummary summary;
  RunLog log(options.logFile);
  if (!table.Eof()) {
    Walk walk(table, texts, listener, log, summary);
    ControlsAtRest controlsAtRest(table);
    while (!table.Eof()) {
      RewriteCurrentRecord(walk);
      table.Next();
      if (!table.Eof()) listener.BetweenRecords();
    }
    controlsAtRest.Wake();
  }
  table.Refresh();
  // Refresh clears the end-of-table flag; standing at the end again keeps a second click from
  // rewriting the last record once more.
  table.Last();
  // "fertig" promises that the paths and their log are saved, so both must be on disk first.
  table.FlushFileBuffers();
  log.Flush();
  summary.logFile = log.FileName();
  if (summary.changed > 0) summary.staleIndexes = std::move(forecast.staleIndexes);
  return summary;
}

std::string DescribeSummary(const RunSummary& summary) {
  std::string text = CountLine(summary.changed, summary.visited) + " geändert.";
  text += summary.logFile.empty() ? "\nKeine Änderung, kein Protokoll."
                                  : "\nProtokoll: " + summary.logFile;
  return text + StaleIndexLines(summary.staleIndexes);
}

std::string DescribeForecast(const ForecastResult& forecast) {
  return CountLine(forecast.changing, forecast.visited) +
         (forecast.changing == 1 ? " würde" : " würden") + " geändert." +
         "\nProbelauf: nichts geschrieben, kein Protokoll." +
         StaleIndexLines(forecast.changing > 0 ? forecast.staleIndexes
                                               : std::vector<std::string>{});
}
