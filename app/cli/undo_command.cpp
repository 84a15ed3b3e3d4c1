// undo_command.cpp - the undo's printing and the opening of the logged tables.
#include "undo_command.h"

#include <filesystem>
#include <memory>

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
    if (change.table == table_) return;
    table_ = change.table;
    out_ << "Tabelle " << table_ << ":\n";
  }

  std::ostream& out_;
  std::string table_;
};

// The table of the window's components, opened from the logged file's directory under the
// logged file's name (the engine finds VELLAMOR.DBF for vellamor.dbf too, and the log holds
// the name it found).
std::shared_ptr<TAdsTable> OpenLoggedTable(const std::string& tableFile) {
  // UTF-8 both ways, also on Windows, where a path's narrow string is in the ANSI code page.
  const std::filesystem::path file(std::u8string(tableFile.begin(), tableFile.end()));
  const auto utf8 = [](const std::u8string& text) { return std::string(text.begin(), text.end()); };
  auto components = std::make_shared<TableOpener>();
  components->table->TableName = utf8(file.filename().u8string());
  components->OpenTable(utf8(file.parent_path().u8string()));
  return std::shared_ptr<TAdsTable>(components, components->table.get());
}

}  // namespace

int UndoFromLog(const std::string& logFile, std::ostream& out) {
  PrintingListener listener(out);
  const UndoCount count = UndoRunLog(logFile, OpenLoggedTable, listener);
  out << DescribeUndo(count);
  for (const IndexReport& indexes : count.indexes) {
    if (count.indexes.size() > 1 && !indexes.indexes.empty()) {
      out << "\nIndexe neben " << indexes.tableFile << ':';
    }
    out << DescribeIndexes(indexes, count.putBack > 0, IndexTense::kDone);
  }
  out << '\n';
  return count.leftAlone == 0 && count.skipped == 0 ? kExitSuccess : kExitLeftAlone;
}
