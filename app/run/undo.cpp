// undo.cpp - the undo of logged changes, record by record under the record's lock.
#include "undo.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "ads_table.h"
#include "exceptions.h"
#include "field.h"
#include "run_lock.h"

namespace {

constexpr const char* kPathField = "datei";

void CheckRecordsExist(const TAdsTable& table, const std::vector<LoggedChange>& changes) {
  const std::uint32_t count = table.RecordCount();
  for (const LoggedChange& change : changes) {
    if (change.recno <= count) continue;
    table.RaiseError(
        "Datensatz " + std::to_string(change.recno) + " aus Zeile " + std::to_string(change.line) +
        " des Protokolls gibt es nicht, die Tabelle hat " + std::to_string(count) + " Datensätze");
  }
}

// True when the record was put back, false when it was left alone.
bool UndoRecord(TAdsTable& table, TField& field, const LoggedChange& change,
                UndoListener& listener) {
  table.SetRecNo(change.recno);
  table.Edit();
  const std::string current = field.AsString();
  if (current != change.newPath) {
    table.Cancel();
    listener.LeftAlone(change, current);
    return false;
  }
  try {
    field.SetAsString(change.oldPath);
    table.Post();
  } catch (const EFieldValueError& refusal) {
    table.Cancel();
    table.RaiseError("Datensatz " + std::to_string(change.recno) + ": " + refusal.Reason());
  } catch (...) {
    table.Cancel();
    throw;
  }
  listener.PutBack(change);
  return true;
}

}  // namespace

std::vector<TableChanges> ChangesByTable(std::vector<LoggedChange> changes) {
  std::vector<TableChanges> tables;
  for (LoggedChange& change : changes) {
    auto group = std::find_if(tables.begin(), tables.end(),
                              [&change](const TableChanges& t) { return t.table == change.table; });
    if (group == tables.end()) group = tables.insert(tables.end(), TableChanges{change.table, {}});
    group->changes.push_back(std::move(change));
  }
  return tables;
}

UndoCount UndoChanges(TAdsTable& table, const std::vector<LoggedChange>& changes,
                      UndoListener& listener) {
  const RunLockGuard oneRunAtATime(table);
  UndoCount count;
  std::exception_ptr failure;
  try {
    CheckRecordsExist(table, changes);
    TField& field = *table.FieldByName(kPathField);
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
      ++(UndoRecord(table, field, *change, listener) ? count.putBack : count.leftAlone);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // What was put back before a failure is reported as put back, so it must reach the disk too;
  // the first failure is the one the user needs to see.
  try {
    table.FlushFileBuffers();
  } catch (...) {
    if (failure == nullptr) failure = std::current_exception();
  }
  if (failure != nullptr) std::rethrow_exception(failure);
  return count;
}
