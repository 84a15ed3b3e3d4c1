// forecast.cpp - the pass before the run: every result computed and checked, nothing written.
#include <string_view>

#include "path_run.h"
#include "run_rules.h"

namespace {

constexpr std::size_t kRefusalsListed = 10;

}  // namespace

ForecastResult ForecastRun(TAdsTable& table, const RunTexts& texts,
                           const std::function<void(const PathChange&)>& eachChange) {
  ForecastResult forecast;
  if (table.Eof()) return forecast;
  const TField& field = *table.FieldByName(run_rules::kPathField);
  const run_rules::PathRule rule(field, texts);
  run_rules::PathRule::Result result;
  const auto visit = [&](std::uint32_t recno, std::string_view recordBytes) {
    ++forecast.visited;
    const std::string_view stored = field.StoredTextOf(recordBytes);
    // The new bytes are needed only to show the change.
    if (!(eachChange ? rule.Apply(stored, result) : rule.Changes(stored, result))) return;
    ++forecast.changing;
    if (result.refusal) {
      ++forecast.refused;
      if (forecast.firstRefusals.size() < kRefusalsListed) {
        forecast.firstRefusals.emplace_back(recno, *result.refusal);
      }
    } else if (eachChange) {
      PathChange change{recno, {}, {}};
      field.DecodeText(stored, change.oldPath);
      field.DecodeText(result.bytes, change.newPath);
      eachChange(change);
    }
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
      table.ScanRecords(current + 1, visit);
      break;
    default:
      table.ScanRecords(current, visit);
      break;
  }
  forecast.staleIndexes = run_rules::IndexesNamingPathField(table);
  return forecast;
}
