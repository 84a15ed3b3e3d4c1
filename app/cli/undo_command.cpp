// undo_command.cpp - the undo's printing and its closing words.
#include "undo_command.h"

#include "command_line.h"
#include "run_log_format.h"
#include "run_messages.h"
#include "table_opener.h"
#include "undo.h"

namespace {

// Paths are printed as the log writes them: a NUL or a control character as its picture.
std::string Shown(const std::string& path) {
  std::string shown;
  run_log_format::AppendEscaped(shown, path);
  return shown;
}

// Prints each event as the undo reports it. Lines about a record get their table's heading first;
// lines left out of the undo go without one and do not change the current table.
class PrintingListener : public UndoListener {
 public:
  explicit PrintingListener(std::ostream& out) : out_(out) {}
  void TornLastLine(std::uint64_t line) override { out_ << DescribeTornLine(line) << '\n'; }
  void Skipped(std::uint64_t line, const std::string& fault) override {
    out_ << DescribeSkippedLine(line, fault) << '\n';
  }
  void PutBack(const LoggedChange& change) override {
    TableHeading(change);
    out_ << ChangeLine(change.recno, Shown(change.newPath), Shown(change.oldPath)) << '\n';
  }
  void LeftAlone(const LoggedChange& change, const std::string& currentPath,
                 std::uint64_t lines) override {
    TableHeading(change);
    out_ << "Satz " << change.recno << ": belassen, seit dem Lauf geändert: datei enthält \""
         << Shown(currentPath) << "\" statt \"" << Shown(change.newPath) << "\"";
    if (lines > 1) out_ << " (" << lines << " Zeilen des Protokolls)";
    out_ << '\n';
  }

 private:
  // The log may interleave tables: a heading wherever the table of the printed lines changes.
  void TableHeading(const LoggedChange& change) {
    // For changes in tables A, A, B, A this prints three headings: the return to A is announced
    // again.
    if (change.table == table_) return;
    table_ = change.table;
    out_ << "Tabelle " << table_ << ":\n";
  }

  std::ostream& out_;
  std::string table_;
};

}  // namespace

int UndoFromLog(const std::string& logFile, const TIndexChoices& indexChoices, std::ostream& out) {
  PrintingListener listener(out);
  // The listener prints during this call, so the closing words follow the record lines. When the
  // undo raises, the lines printed so far stand and no closing words appear.
  const UndoCount count = UndoRunLog(logFile, OpenTableFile, listener, indexChoices);
  out << DescribeUndoOutcome(count) << '\n';
  return count.leftAlone == 0 && count.skipped == 0 ? kExitSuccess : kExitLeftAlone;
}

std::string DescribeUndoOutcome(const UndoCount& count) {
  std::string text = DescribeUndo(count);
  for (const IndexReport& indexes : count.indexes) {
    // Counts the reports, including those without indexes: with two tables of which one has
    // indexes, that one still gets its heading and the other none.
    if (count.indexes.size() > 1 && !indexes.indexes.empty()) {
      text += "\nIndexe neben " + indexes.tableFile + ':';
    }
    // putBack is the count of the whole undo, not of this table.
    text += DescribeIndexes(indexes, count.putBack > 0, IndexTense::kDone);
  }
  return text;
}
