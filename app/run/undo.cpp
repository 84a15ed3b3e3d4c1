// undo.cpp - the undo of a log: its check with the tables opened (forward), then the lines
// judged last first (backward).
//   RecordMarks   which records of a table the log names once, which more than once
//   UndoTable(s)  the tables, told apart by their file, each opened and run-locked once
//   Undo          the two passes and the judgement of a line
#include "undo.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <climits>
#include <exception>
#include <unordered_map>
#include <utility>
#include <vector>

#include "field.h"
#include "kept_indexes.h"
#include "path_field.h"
#include "run_files.h"
#include "run_lock.h"
#include "system_reason_text.h"

namespace {

// --- RecordMarks -------------------------------------------------------------------------------

class RecordMarks {
 public:
  void Mark(std::uint32_t recno) {
    Page& page = pages_[recno / kPageRecords];
    const std::uint32_t bit = recno % kPageRecords;
    if (page.once.test(bit)) page.again.set(bit);
    page.once.set(bit);
  }
  bool NamedMoreThanOnce(std::uint32_t recno) const {
    const auto page = pages_.find(recno / kPageRecords);
    return page != pages_.end() && page->second.again.test(recno % kPageRecords);
  }

 private:
  static constexpr std::uint32_t kPageRecords = 4096;
  struct Page {
    std::bitset<kPageRecords> once;
    std::bitset<kPageRecords> again;
  };
  std::unordered_map<std::uint32_t, Page> pages_;
};

// --- UndoTable(s) ------------------------------------------------------------------------------

// The member order makes the run lock go before the table closes, and the indexes, opened and
// checked under it before anything is written, go before the run lock.
struct UndoTable {
  UndoTable(std::shared_ptr<TAdsTable> opened, FileIdentity identity, std::uint32_t number)
      : table(std::move(opened)),
        runLock(*table),
        indexes(*table),
        field(*table->FieldByName(kPathField)),
        recordCount(table->RecordCount()),
        identity(identity),
        number(number) {}

  std::shared_ptr<TAdsTable> table;
  RunLockGuard runLock;
  KeptIndexes indexes;
  TField& field;
  const std::uint32_t recordCount;  // records are only ever appended: a number below stays
  const FileIdentity identity;
  const std::uint32_t number;  // in the order the log names the tables, from 0
  RecordMarks marks;
};

class UndoTables {
 public:
  explicit UndoTables(const LoggedTableOpener& openTable) : openTable_(openTable) {}

  // The table that `tableFile` names, opened and locked when the log names its file first.
  UndoTable& For(const std::string& tableFile) {
    const auto known = bySpelling_.find(tableFile);
    if (known != bySpelling_.end()) return *known->second;
    FileIdentity identity;
    if (const int reason = IdentityOf(tableFile, &identity)) {
      // Opening names the reason in the engine's words, as it does for the window's table.
      openTable_(tableFile);
      throw Exception("Die Tabellendatei " + tableFile +
                      " kann nicht untersucht werden: " + SystemReasonText(reason));
    }
    UndoTable* table = nullptr;
    for (const std::unique_ptr<UndoTable>& open : tables_) {
      if (open->identity == identity) table = open.get();
    }
    if (table == nullptr) {
      const auto number = static_cast<std::uint32_t>(tables_.size());
      table =
          tables_.emplace_back(std::make_unique<UndoTable>(openTable_(tableFile), identity, number))
              .get();
    }
    bySpelling_.emplace(tableFile, table);
    return *table;
  }

  // The table of a spelling that For has seen.
  UndoTable& Known(const std::string& tableFile) const { return *bySpelling_.at(tableFile); }

  // Flushes every table, then its indexes; the first failure is raised after all were tried.
  void FlushAll() {
    std::exception_ptr failure;
    const auto attempt = [&failure](const auto& flush) {
      try {
        flush();
      } catch (...) {
        if (failure == nullptr) failure = std::current_exception();
      }
    };
    for (const std::unique_ptr<UndoTable>& table : tables_) {
      attempt([&table] { table->table->FlushFileBuffers(); });
      attempt([&table] { table->indexes.Flush(); });
    }
    if (failure != nullptr) std::rethrow_exception(failure);
  }

  // The indexes beside each table, in the order the log names the tables.
  std::vector<IndexReport> IndexReports() const {
    std::vector<IndexReport> reports;
    for (const std::unique_ptr<UndoTable>& table : tables_) {
      reports.push_back(table->indexes.Report());
    }
    return reports;
  }

 private:
  const LoggedTableOpener& openTable_;
  std::vector<std::unique_ptr<UndoTable>> tables_;
  std::unordered_map<std::string, UndoTable*> bySpelling_;
};

// --- Undo --------------------------------------------------------------------------------------

// The bytes that put `path` back into `field`, or why it cannot: the text's own bytes when they
// fit (a path that another program stored with a control character goes back as it was), else
// the field's refusal, which names the character or the length.
field_values::Stored PutBackForm(const TField& field, std::string_view path) {
  if (field.DataType() == TFieldType::ftString) {
    std::optional<std::string> bytes = field.EncodeText(path);
    if (bytes && bytes->size() <= field.Size()) return {std::move(*bytes), std::nullopt};
  }
  return field.StoredFormOf(path);
}

// Makes record `recno` current without reading it (MoveBy; SetRecNo would read it at once, and
// Edit reads it under its lock anyway). The record exists: the check made sure.
void MoveTo(TAdsTable& table, std::uint32_t recno) {
  while (table.RecNo() != recno) {
    const std::int64_t distance = std::int64_t{recno} - table.RecNo();
    const int step = static_cast<int>(std::clamp<std::int64_t>(distance, -INT_MAX, INT_MAX));
    if (table.MoveBy(step) == 0) table.SetRecNo(recno);
  }
}

// The lines of one record that found it in neither of their states, waiting for an earlier
// line of the log that names it.
struct Waiting {
  LoggedChange latest;
  std::string currentPath;
  std::uint64_t lines = 0;
};

class Undo {
 public:
  Undo(const LoggedTableOpener& openTable, UndoListener& listener)
      : tables_(openTable), listener_(listener) {}

  UndoCount Run(const std::string& logFile) {
    RunLogReader log(logFile);
    const RunLogExtent extent =
        log.ReadForward([this](const LoggedChange& change) { Check(change); });
    count_.logged = extent.changes;
    if (extent.tornLine != 0) listener_.TornLastLine(extent.tornLine);
    std::exception_ptr failure;
    try {
      log.ReadBackward([this](const LoggedChange& change) { Judge(change); });
      ReportStillWaiting();
    } catch (...) {
      failure = std::current_exception();
    }
    // What was put back before a failure is reported as put back, so it must reach the disk
    // too; the first failure is the one the user needs to see.
    try {
      tables_.FlushAll();
    } catch (...) {
      if (failure == nullptr) failure = std::current_exception();
    }
    if (failure == nullptr) {
      count_.indexes = tables_.IndexReports();
      return count_;
    }
    if (count_.putBack == 0) std::rethrow_exception(failure);
    try {
      std::rethrow_exception(failure);
    } catch (const Exception& stop) {
      throw EUndoStopped(stop, logFile, count_.putBack);
    }
  }

 private:
  void Check(const LoggedChange& change) {
    UndoTable& table = tables_.For(change.table);
    const auto where = [&change] {
      return "Datensatz " + std::to_string(change.recno) + " aus Zeile " +
             std::to_string(change.line) + " des Protokolls";
    };
    if (change.recno > table.recordCount) {
      table.table->RaiseError(where() + " gibt es nicht, die Tabelle hat " +
                              std::to_string(table.recordCount) + " Datensätze");
    }
    if (const auto refusal = PutBackForm(table.field, change.oldPath).refusal) {
      table.table->RaiseError(where() + ": " + *refusal);
    }
    table.marks.Mark(change.recno);
  }

  void Judge(const LoggedChange& change) {
    UndoTable& undoTable = tables_.Known(change.table);
    TAdsTable& table = *undoTable.table;
    TField& field = undoTable.field;
    MoveTo(table, change.recno);
    table.Edit();
    field.DecodeText(field.StoredTextOf(table.CurrentRecordBytes()), current_);
    const bool alone = !undoTable.marks.NamedMoreThanOnce(change.recno);
    const std::uint64_t key = (std::uint64_t{undoTable.number} << 32) | change.recno;
    if (current_ == change.oldPath) {
      table.Cancel();
      undoTable.indexes.Passed();
      ++count_.alreadyAsBefore;
    } else if (current_ == change.newPath) {
      PutBack(undoTable, change);
    } else {
      table.Cancel();
      undoTable.indexes.Passed();
      if (alone) {
        ++count_.leftAlone;
        listener_.LeftAlone(change, current_, 1);
      } else {
        Waiting& waiting = waiting_[key];
        if (waiting.lines++ == 0) waiting.latest = change;
        waiting.currentPath = current_;
      }
      return;
    }
    if (alone) return;
    // This line found the record as it stood before the lines after it: they are done too.
    const auto waiting = waiting_.find(key);
    if (waiting == waiting_.end()) return;
    count_.alreadyAsBefore += waiting->second.lines;
    waiting_.erase(waiting);
  }

  // Under the record's lock; its keys follow it into the kept indexes, as in the run.
  void PutBack(UndoTable& undoTable, const LoggedChange& change) {
    TAdsTable& table = *undoTable.table;
    KeptIndexes& indexes = undoTable.indexes;
    try {
      const bool keeping = indexes.Keeping();
      if (keeping) lockedRecord_.assign(table.LockedRecordBytes());
      table.SetFieldBytes(undoTable.field, PutBackForm(undoTable.field, change.oldPath).bytes);
      if (keeping && indexes.NewKeysNeedCheck()) {
        indexes.CheckNewRecord(change.recno, table.CurrentRecordBytes());
      }
      indexes.BeginWrite();
      table.Post();
      indexes.Written(change.recno, lockedRecord_, table.CurrentRecordBytes());
    } catch (...) {
      table.Cancel();
      throw;
    }
    ++count_.putBack;
    listener_.PutBack(change);
  }

  // The records whose lines found them in neither state, and no earlier line did otherwise.
  void ReportStillWaiting() {
    std::vector<Waiting*> left;
    for (auto& [key, waiting] : waiting_) left.push_back(&waiting);
    std::sort(left.begin(), left.end(),
              [](const Waiting* a, const Waiting* b) { return a->latest.line > b->latest.line; });
    for (const Waiting* waiting : left) {
      count_.leftAlone += waiting->lines;
      listener_.LeftAlone(waiting->latest, waiting->currentPath, waiting->lines);
    }
  }

  UndoTables tables_;
  UndoListener& listener_;
  UndoCount count_;
  std::string current_;       // the record's path as read under its lock, its room kept
  std::string lockedRecord_;  // the record as read under its lock, for its old keys
  std::unordered_map<std::uint64_t, Waiting> waiting_;
};

std::string Changes(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " Änderung" : " Änderungen");
}

}  // namespace

EUndoStopped::EUndoStopped(const Exception& failure, const std::string& logFile,
                           std::uint64_t putBack)
    : Exception(ErrorBoxText(failure) + "\nBis dahin " + (putBack == 1 ? "wurde " : "wurden ") +
                Changes(putBack) + " aus dem Protokoll " + logFile +
                " zurückgenommen; ein neuer Aufruf mit diesem Protokoll nimmt die übrigen "
                "zurück") {}

UndoCount UndoRunLog(const std::string& logFile, const LoggedTableOpener& openTable,
                     UndoListener& listener) {
  return Undo(openTable, listener).Run(logFile);
}

std::string DescribeUndo(const UndoCount& count) {
  std::string text = std::to_string(count.putBack) + " von " + std::to_string(count.logged) +
                     " Änderungen zurückgenommen";
  if (count.alreadyAsBefore > 0) {
    text += ", " + std::to_string(count.alreadyAsBefore) + " schon wie vor dem Lauf";
  }
  if (count.leftAlone > 0) text += ", " + std::to_string(count.leftAlone) + " belassen";
  return text + ".";
}

std::string DescribeTornLine(std::uint64_t line) {
  return "Zeile " + std::to_string(line) +
         " des Protokolls ist unvollständig (ein abgebrochener Schreibvorgang) und bleibt "
         "unbeachtet.";
}
