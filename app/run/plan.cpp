// plan.cpp - the passes that read without locks: every result computed, nothing written.
#include "plan.h"

#include <string_view>
#include <utility>

#include "path_field.h"

namespace {

// Applies the replacement rule to records as they are scanned and turns the results into counts,
// refusals and planned changes. ForecastRun sends the pending record and the scanned ones through
// one visitor and reads on past refusals, so its counts cover the whole range. PlanStretch takes
// up where the forecast's first stretch ran out of room, then at each plan's own next, and stops
// at a refusal. Each planned change carries the bytes read, by which the walk notices under the
// lock that a record has changed since.
constexpr std::size_t kRefusalsListed = 10;

}  // namespace

// The bytes must not be longer than the field, or the unsigned padding length wraps around. Seven
// bytes in a field of ten are followed by three blanks, so nothing of a longer old path remains.
void WithField(std::string_view record, const TField& field, std::string_view bytes,
               std::string& out) {
  out.assign(record);
  const std::size_t offset = field.Def().offset;
  out.replace(offset, bytes.size(), bytes);
  out.replace(offset + bytes.size(), field.Size() - bytes.size(), field.Size() - bytes.size(), ' ');
}

ForecastResult ForecastRun(TAdsTable& table, const RunTexts& texts,
                           const std::function<void(const PathChange&)>& eachChange,
                           PlannedChanges* firstStretch, KeptIndexes* indexes) {
  ForecastResult forecast;
  if (firstStretch != nullptr) firstStretch->Clear();
  if (indexes != nullptr) forecast.indexes = indexes->Report();
  if (table.Eof()) return forecast;
  const TField& field = *table.FieldByName(kPathField);
  forecast.pathField = field.FieldName();
  const PathRule rule(field, texts);
  PathRule::Result result;
  std::string newRecord;
  bool planning = false;  // a pending record is the run's to save on its own
  // A pending new row has no record before it.
  const bool inserting = table.State() == TDataSetState::dsInsert;
  const auto visit = [&](std::uint32_t recno, std::string_view recordBytes) {
    ++forecast.visited;
    const std::string_view ansiText = field.AnsiTextOf(recordBytes);
    if (!rule.Apply(ansiText, result)) return true;
    ++forecast.changing;
    if (result.refusal) {
      ++forecast.refused;
      if (forecast.firstRefusals.size() < kRefusalsListed) {
        forecast.firstRefusals.emplace_back(recno, *result.refusal);
      }
      // Scanning goes on: 25 refusals give refused = 25 with the first ten listed.
      return true;
    }
    if (indexes != nullptr && indexes->NewKeysNeedCheck()) {
      WithField(recordBytes, field, result.bytes, newRecord);
      indexes->CheckNewRecord(recno, inserting ? std::string_view() : recordBytes, newRecord);
    }
    if (eachChange) {
      PathChange change{recno, {}, {}};
      field.DecodeText(ansiText, change.oldPath);
      field.DecodeText(result.bytes, change.newPath);
      eachChange(change);
    }
    // Once planFrom is set nothing more is added, even a shorter change that would still fit: the
    // next plan starts at planFrom and would plan it a second time.
    if (planning && forecast.planFrom == 0) {
      const std::string_view before = field.AnsiBytesOf(recordBytes);
      if (firstStretch->HasRoomFor(before, result.bytes)) {
        firstStretch->Add(recno, before, result.bytes);
      } else {
        forecast.planFrom = recno;
      }
    }
    return true;
  };
  const std::uint32_t current = table.RecNo();
  switch (table.State()) {
    case TDataSetState::dsInsert:
      // The run saves the new row as the last record, and the walk ends with it.
      visit(current, table.CurrentRecordBytes());
      break;
    case TDataSetState::dsEdit:
      // The run goes on with the pending edit: its buffer, not the file, holds what is saved.
      visit(current, table.CurrentRecordBytes());
      planning = firstStretch != nullptr;
      table.ScanRecords(current + 1, visit);
      break;
    default:
      planning = firstStretch != nullptr;
      table.ScanRecords(current, visit);
      break;
  }
  // Taken again because records have been shown to the indexes since the first report; the run
  // picks the index orders it logs from this one.
  if (indexes != nullptr) forecast.indexes = indexes->Report();
  return forecast;
}

StretchPlan PlanStretch(const TAdsTable& table, const TField& field, const PathRule& rule,
                        const RunRecords& records, std::uint32_t first, PlannedChanges& changes,
                        std::uint32_t* lastRead) {
  changes.Clear();
  PathRule::Result result;
  StretchPlan plan;
  table.ScanRecords(first, [&](std::uint32_t recno, std::string_view recordBytes) {
    // Written records are skipped because a new text may contain the old one: with "old" to
    // "older", a late pass would turn "older" into "olderer".
    if (!records.Written(recno) && rule.Apply(field.AnsiTextOf(recordBytes), result)) {
      if (result.refusal) {
        plan.refusedAt = recno;
        plan.refusal = std::move(*result.refusal);
        return false;
      }
      const std::string_view before = field.AnsiBytesOf(recordBytes);
      if (!changes.HasRoomFor(before, result.bytes)) {
        plan.next = recno;
        return false;
      }
      changes.Add(recno, before, result.bytes, records.Logged(recno));
    }
    *lastRead = recno;
    return true;
  });
  return plan;
}
