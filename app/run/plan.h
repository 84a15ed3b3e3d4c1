// plan.h - the passes of a run that read the table in large blocks without locks and write
// nothing: the forecast, which checks every record's result before anything is written, and the
// plan of a stretch of records, which the run then logs and applies.
#ifndef VELLAMOR_APP_RUN_PLAN_H
#define VELLAMOR_APP_RUN_PLAN_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ads_table.h"
#include "kept_indexes.h"
#include "path_rule.h"
#include "planned_changes.h"
#include "run_records.h"

// A record whose path changes: the path before and after, as TField::AsString reads them.
struct PathChange {
  std::uint32_t recno;
  std::string oldPath;
  std::string newPath;
};

struct ForecastResult {
  std::string pathField;       // the path field's name as the table has it
  std::uint32_t visited = 0;   // records from the current one to the last
  std::uint32_t changing = 0;  // of them, those whose path the run would change
  std::uint32_t refused = 0;   // of them, those whose result the field cannot store
  std::vector<std::pair<std::uint32_t, std::string>> firstRefusals;  // up to 10: recno, reason
  IndexReport indexes;  // the indexes beside the table, when the forecast was given them
  // With a first stretch to plan: the record to plan from after it, 0 when it holds them all.
  std::uint32_t planFrom = 0;
};

// Reads the table from the current record to the last and changes nothing. The current record
// counts as it stands: a pending edit with its edit buffer, a pending new row as the last record
// the run visits. At the end of the table (closed tables included) nothing is visited. A table
// without the path field raises the field's error. eachChange (may be empty) is called, in
// order, for every record that would change and whose result the field can store. A run passes
// `firstStretch`: the forecast, which reads every record anyway, plans the first stretch of
// changes into it as PlanStretch would (a pending record left out), so that a table with few
// changes is read once; it plans each path's ANSI bytes (TField::AnsiBytesOf) before. Given
// the table's checked `indexes`, each record that would change is
// shown to them as it would be written (KeptIndexes::CheckNewRecord), and the forecast reports
// them.
ForecastResult ForecastRun(TAdsTable& table, const RunTexts& texts,
                           const std::function<void(const PathChange&)>& eachChange = {},
                           PlannedChanges* firstStretch = nullptr, KeptIndexes* indexes = nullptr);

// The record as a run or an undo would write it: `record` with the field's bytes replaced,
// padded, in `out` (whose room is kept).
void WithField(std::string_view record, const TField& field, std::string_view bytes,
               std::string& out);

// How the plan of a stretch ended.
struct StretchPlan {
  std::uint32_t next = 0;       // the record to plan from next; 0 after the last or a refusal
  std::uint32_t refusedAt = 0;  // a record whose result the field cannot store, 0 for none:
  std::string refusal;          // the plan holds the records before it, and why
};

// Plans the records from `first` on (none pending an edit) into `changes` (cleared first): each
// record that `records` does not show written and whose path `rule` changes, with its ANSI
// bytes before (TField::AnsiBytesOf) and after, marked as a correction where `records` shows
// it logged, until the changes' room is full, the last record is read, or a result the field
// cannot store (a record another program changed since the forecast) ends it. `*lastRead` is the
// last record it planned from (left as it is when it read none).
StretchPlan PlanStretch(const TAdsTable& table, const TField& field, const PathRule& rule,
                        const RunRecords& records, std::uint32_t first, PlannedChanges& changes,
                        std::uint32_t* lastRead);

#endif
