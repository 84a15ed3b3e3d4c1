// forecast.cpp - the pass before the run: every result computed and checked, nothing written.
#include <string_view>

#include "field_values.h"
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
  const auto visit = [&](std::uint32_t recno, std::string stored) {
    ++forecast.visited;
    std::optional<std::string> changed = run_rules::ChangedPath(stored, texts);
    if (!changed) return;
    ++forecast.changing;
    field_values::Stored form = field.StoredFormOf(*changed);
    if (form.refusal) {
      ++forecast.refused;
      if (forecast.firstRefusals.size() < kRefusalsListed) {
        forecast.firstRefusals.emplace_back(recno, std::move(*form.refusal));
      }
    } else if (eachChange) {
      eachChange(PathChange{recno, std::move(stored), std::move(*changed)});
    }
  };
  const std::uint32_t current = table.RecNo();
  switch (table.State()) {
    case TDataSetState::dsInsert:
      // The run saves the new row as the last record, and the walk ends with it.
      visit(current, field.AsString());
      break;
    case TDataSetState::dsEdit:
      // The run goes on with the pending edit: its buffer, not the file, holds what is saved.
      visit(current, field.AsString());
      table.ScanRecords(current + 1, [&](std::uint32_t recno, std::string_view bytes) {
        visit(recno, field.TextOf(bytes));
      });
      break;
    default:
      table.ScanRecords(current, [&](std::uint32_t recno, std::string_view bytes) {
        visit(recno, field.TextOf(bytes));
      });
      break;
  }
  forecast.staleIndexes = run_rules::IndexesNamingPathField(table);
  return forecast;
}
