// undo.cpp - the undo of a log: its check with the tables opened (forward), the records that
// runs changed more than once looked at (backward), then the lines judged last first (backward).
//   RecordMarks   what the undo knows of each record of a table the log names: a few bits
//   UndoTable(s)  the tables, told apart by their file, each opened and run-locked once
//   Undo          the passes and the judgement of a line
#include "undo.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <exception>
#include <unordered_map>
#include <utility>
#include <vector>

#include "batch_writer.h"
#include "field.h"
#include "file_system.h"
#include "kept_indexes.h"
#include "path_field.h"
#include "plan.h"
#include "run_lock.h"
#include "system_reason_text.h"

namespace {

// --- RecordMarks -------------------------------------------------------------------------------

enum class Mark {
  kNamed,      // a line that counts names the record
  kAgain,      // lines of more than one run name it
  kAsBefore,   // changed more than once, it holds what it held before the first of those runs
  kCorrected,  // (last first) a correction was met: the run's line before it is superseded
};
constexpr std::size_t kMarkCount = 4;

class RecordMarks {
 public:
  void Set(std::uint32_t recno, Mark mark, bool value = true) {
    pages_[recno / kPageRecords][Index(mark)].set(recno % kPageRecords, value);
  }
  bool Test(std::uint32_t recno, Mark mark) const {
    const auto page = pages_.find(recno / kPageRecords);
    return page != pages_.end() && page->second[Index(mark)].test(recno % kPageRecords);
  }
  void ClearAll(Mark mark) {
    for (auto& [number, page] : pages_) page[Index(mark)].reset();
  }

 private:
  static constexpr std::uint32_t kPageRecords = 4096;
  static std::size_t Index(Mark mark) { return static_cast<std::size_t>(mark); }
  std::unordered_map<std::uint32_t, std::array<std::bitset<kPageRecords>, kMarkCount>> pages_;
};

// --- UndoTable(s) ------------------------------------------------------------------------------

// The member order makes the run lock go before the table closes, and the indexes, opened and
// checked under it before anything is written, go before the run lock.
struct UndoTable {
  UndoTable(std::shared_ptr<TAdsTable> opened, ace::FileIdentity identity, std::uint32_t number,
            const TIndexChoices& choices, const std::vector<LoggedOrder>& logged)
      : table(std::move(opened)),
        runLock(*table),
        indexes(*table, choices, logged),
        field(*table->FieldByName(kPathField)),
        writer(*table),
        recordCount(table->RecordCount()),
        identity(identity),
        number(number) {}

  std::shared_ptr<TAdsTable> table;
  RunLockGuard runLock;
  KeptIndexes indexes;
  TField& field;
  BatchWriter writer;               // beside the table's cursor, which stays where it opened
  const std::uint32_t recordCount;  // records are only ever appended: a number below stays
  const ace::FileIdentity identity;
  const std::uint32_t number;  // in the order the log names the tables, from 0
  RecordMarks marks;
  bool anyAgain = false;  // a record is marked kAgain
};

class UndoTables {
 public:
  UndoTables(const LoggedTableOpener& openTable, const TIndexChoices& choices)
      : openTable_(openTable), choices_(choices) {}

  // The table that `tableFile` names, opened and locked when the log names its file first.
  UndoTable& For(const std::string& tableFile) {
    const auto known = bySpelling_.find(tableFile);
    if (known != bySpelling_.end()) return *known->second;
    ace::FileIdentity identity;
    if (ace::Status known = ace::SystemFileSystem().IdentityOf(tableFile, &identity); !known.ok()) {
      // Opening names the reason in the engine's words, as it does for the window's table.
      openTable_(tableFile);
      throw Exception("Die Tabellendatei " + tableFile + " kann nicht untersucht werden: " +
                      SystemReasonText(ace::SystemErrno(known)));
    }
    std::vector<LoggedOrder> logged;
    if (const auto noted = logged_.find(tableFile); noted != logged_.end()) {
      logged = std::move(noted->second);
      logged_.erase(noted);
    }
    UndoTable* table = nullptr;
    for (const std::unique_ptr<UndoTable>& open : tables_) {
      if (open->identity == identity) table = open.get();
    }
    if (table == nullptr) {
      const auto number = static_cast<std::uint32_t>(tables_.size());
      table = tables_
                  .emplace_back(std::make_unique<UndoTable>(openTable_(tableFile), identity, number,
                                                            choices_, logged))
                  .get();
    } else if (!logged.empty()) {
      table->indexes.KeepLoggedOrders(logged);
    }
    bySpelling_.emplace(tableFile, table);
    return *table;
  }

  // An index line of the log: the order its run kept the index in, for the table it names, which
  // keeps the index in that order from when the log names the table's file (For).
  void NoteIndex(const LoggedIndex& index) {
    const LoggedOrder order{index.indexFile,
                            index.germanOrder ? TIndexOrder::German : TIndexOrder::Bytes};
    const auto known = bySpelling_.find(index.table);
    if (known != bySpelling_.end()) {
      known->second->indexes.KeepLoggedOrders({order});
    } else {
      logged_[index.table].push_back(order);
    }
  }

  // The table of a spelling that For has seen.
  UndoTable& Known(const std::string& tableFile) const { return *bySpelling_.at(tableFile); }

  // Before the first write: an index that the undo would leave behind raises (EIndexesNotKept).
  void RefuseLeavingBehind() const {
    for (const std::unique_ptr<UndoTable>& table : tables_) table->indexes.RefuseLeavingBehind();
  }

  // The writes of every table from now on are a batch of its indexes.
  void BeginWrites() {
    for (const std::unique_ptr<UndoTable>& table : tables_) table->indexes.BeginWrites();
  }

  // Whether runs of the log changed a record of any table more than once.
  bool AnyAgain() const {
    return std::any_of(tables_.begin(), tables_.end(),
                       [](const std::unique_ptr<UndoTable>& table) { return table->anyAgain; });
  }
  void ClearAll(Mark mark) {
    for (const std::unique_ptr<UndoTable>& table : tables_) table->marks.ClearAll(mark);
  }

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
  const TIndexChoices& choices_;
  std::vector<std::unique_ptr<UndoTable>> tables_;
  std::unordered_map<std::string, UndoTable*> bySpelling_;
  // The logged orders of tables, by spelling, that the log has not named in a change yet.
  std::unordered_map<std::string, std::vector<LoggedOrder>> logged_;
};

// --- Undo --------------------------------------------------------------------------------------

// The bytes that put `path` back into `field`, or why it cannot: the text's own bytes when they
// fit (a path that another program stored with a control character goes back as it was), else
// the field's refusal, which names the character or the length.
field_values::AnsiValue PutBackForm(const TField& field, std::string_view path) {
  if (field.DataType() == TFieldType::ftString) {
    std::optional<std::string> bytes = field.EncodeText(path);
    if (bytes && bytes->size() <= field.Size()) return {std::move(*bytes), std::nullopt};
  }
  return field.AnsiValueOf(path);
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
  Undo(const LoggedTableOpener& openTable, UndoListener& listener, const TIndexChoices& choices)
      : tables_(openTable, choices), listener_(listener) {}

  UndoCount Run(const std::string& logFile) {
    RunLogReader log(logFile);
    RunLogHandlers check;
    check.change = [this](const LoggedChange& change) { Check(change); };
    check.index = [this](const LoggedIndex& index) { tables_.NoteIndex(index); };
    check.skipped = [this](std::uint64_t line, const std::string& fault) { Skip(line, fault); };
    const RunLogExtent extent = log.ReadForward(check);
    exactBytes_ = extent.version == RunLogVersion::kMarked;
    count_.logged = extent.changes;
    tables_.RefuseLeavingBehind();
    if (extent.tornLine != 0) listener_.TornLastLine(extent.tornLine);
    tables_.BeginWrites();
    std::exception_ptr failure;
    try {
      if (tables_.AnyAgain()) {
        log.ReadBackward([this](const LoggedChange& change) { LookAtAgain(change); });
        tables_.ClearAll(Mark::kCorrected);
      }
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
  void Skip(std::uint64_t line, const std::string& fault) {
    ++count_.skipped;
    listener_.Skipped(line, fault);
  }

  // The record of the line exists (a table packed since has fewer records: such a line is
  // skipped in the check and passed over silently later).
  static bool Exists(const UndoTable& table, const LoggedChange& change) {
    return change.recno <= table.recordCount;
  }

  void Check(const LoggedChange& change) {
    UndoTable& table = tables_.For(change.table);
    if (!Exists(table, change)) {
      Skip(change.line, "Datensatz " + std::to_string(change.recno) +
                            " gibt es nicht (mehr), die Tabelle hat " +
                            std::to_string(table.recordCount) + " Datensätze");
      return;
    }
    const field_values::AnsiValue putBack = PutBackForm(table.field, change.oldPath);
    if (putBack.refusal) {
      table.table->RaiseError("Datensatz " + std::to_string(change.recno) + " aus Zeile " +
                              std::to_string(change.line) + " des Protokolls: " + *putBack.refusal);
    }
    // An index whose keys show no order is shown the record as the undo would write it.
    if (table.indexes.NewKeysNeedCheck()) {
      table.table->ScanRecords(change.recno, [&](std::uint32_t recno, std::string_view record) {
        WithField(record, table.field, putBack.bytes, withOldPath_);
        table.indexes.CheckNewRecord(recno, record, withOldPath_);
        return false;
      });
    }
    // A correction replaces its run's line before it: the record is named once by the two.
    if (change.corrects) return;
    if (table.marks.Test(change.recno, Mark::kNamed)) {
      table.marks.Set(change.recno, Mark::kAgain);
      table.anyAgain = true;
    }
    table.marks.Set(change.recno, Mark::kNamed);
  }

  // Last first: whether a correction after this line, of its run and record, supersedes it;
  // notes that this one supersedes the line before it when it is a correction itself.
  static bool Superseded(UndoTable& table, const LoggedChange& change) {
    const bool superseded = table.marks.Test(change.recno, Mark::kCorrected);
    table.marks.Set(change.recno, Mark::kCorrected, change.corrects);
    return superseded;
  }

  // The record's path as the log's version compares it: its exact bytes, or the text up to its
  // NUL.
  std::string_view Form(const UndoTable& table, std::string_view record) const {
    return exactBytes_ ? table.field.AnsiBytesOf(record) : table.field.AnsiTextOf(record);
  }

  bool Holds(const UndoTable& table, std::string_view record, const std::string& path) const {
    const std::optional<std::string> bytes = table.field.EncodeText(path);
    return bytes && Form(table, record) == *bytes;
  }

  // A record that runs of the log changed more than once, last first: whether it holds what it
  // held before the first of them. The earliest line that counts is met last and decides.
  void LookAtAgain(const LoggedChange& change) {
    UndoTable& table = tables_.Known(change.table);
    if (!Exists(table, change) || !table.marks.Test(change.recno, Mark::kAgain)) return;
    if (Superseded(table, change)) return;
    const std::string_view record = table.writer.Lock(change.recno);
    const bool asBefore = Holds(table, record, change.oldPath);
    table.writer.Unlock();
    table.marks.Set(change.recno, Mark::kAsBefore, asBefore);
  }

  void Judge(const LoggedChange& change) {
    UndoTable& undoTable = tables_.Known(change.table);
    if (!Exists(undoTable, change)) return;
    if (Superseded(undoTable, change)) {
      ++count_.superseded;
      return;
    }
    if (undoTable.marks.Test(change.recno, Mark::kAsBefore)) {
      ++count_.alreadyAsBefore;
      return;
    }
    BatchWriter& writer = undoTable.writer;
    const std::string_view record = writer.Lock(change.recno);
    const bool again = undoTable.marks.Test(change.recno, Mark::kAgain);
    const std::uint64_t key = (std::uint64_t{undoTable.number} << 32) | change.recno;
    if (Holds(undoTable, record, change.oldPath)) {
      writer.Unlock();
      ++count_.alreadyAsBefore;
    } else if (Holds(undoTable, record, change.newPath)) {
      PutBack(undoTable, change);
    } else {
      undoTable.field.DecodeText(Form(undoTable, record), current_);
      writer.Unlock();
      if (!again) {
        ++count_.leftAlone;
        listener_.LeftAlone(change, current_, 1);
      } else {
        Waiting& waiting = waiting_[key];
        if (waiting.lines++ == 0) waiting.latest = change;
        waiting.currentPath = current_;
      }
      return;
    }
    if (!again) return;
    // This line found the record as it stood before the lines after it: they are done too.
    const auto waiting = waiting_.find(key);
    if (waiting == waiting_.end()) return;
    count_.alreadyAsBefore += waiting->second.lines;
    waiting_.erase(waiting);
  }

  // Under the record's lock; the engine keeps its keys in the kept indexes, as in the run.
  void PutBack(UndoTable& undoTable, const LoggedChange& change) {
    undoTable.writer.Write(undoTable.field, PutBackForm(undoTable.field, change.oldPath).bytes);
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
  bool exactBytes_ = true;   // the log holds the fields' bytes (this version), not their text
  std::string current_;      // the record's path as read under its lock, its room kept
  std::string withOldPath_;  // a record as the undo would write it, for the indexes' plan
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
                     UndoListener& listener, const TIndexChoices& choices) {
  return Undo(openTable, listener, choices).Run(logFile);
}

std::string DescribeUndo(const UndoCount& count) {
  std::string text = std::to_string(count.putBack) + " von " + std::to_string(count.logged) +
                     " Änderungen zurückgenommen";
  if (count.alreadyAsBefore > 0) {
    text += ", " + std::to_string(count.alreadyAsBefore) + " schon wie vor dem Lauf";
  }
  if (count.superseded > 0) {
    text += ", " + std::to_string(count.superseded) + " durch eine Korrektur ersetzt";
  }
  if (count.leftAlone > 0) text += ", " + std::to_string(count.leftAlone) + " belassen";
  if (count.skipped > 0) {
    text += ", " + std::to_string(count.skipped) +
            (count.skipped == 1 ? " Zeile unbeachtet" : " Zeilen unbeachtet");
  }
  return text + ".";
}

std::string DescribeTornLine(std::uint64_t line) {
  return "Zeile " + std::to_string(line) +
         " des Protokolls ist unvollständig (ein abgebrochener Schreibvorgang) und bleibt "
         "unbeachtet.";
}

std::string DescribeSkippedLine(std::uint64_t line, const std::string& fault) {
  return "Zeile " + std::to_string(line) + " des Protokolls bleibt unbeachtet: " + fault + ".";
}
