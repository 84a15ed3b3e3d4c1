// undo_command.cpp - the undo's printing and the opening of the logged tables.
#include "undo_command.h"

#include <filesystem>

#include "command_line.h"
#include "undo.h"
#include "unit1_components.h"

namespace {

class PrintingListener : public UndoListener {
 public:
  explicit PrintingListener(std::ostream& out) : out_(out) {}
  void PutBack(const LoggedChange& change) override {
    out_ << "Satz " << change.recno << ": " << change.newPath << " -> " << change.oldPath << '\n';
  }
  void LeftAlone(const LoggedChange& change, const std::string& currentPath) override {
    out_ << "Satz " << change.recno << ": belassen, seit dem Lauf geändert: datei enthält \""
         << currentPath << "\" statt \"" << change.newPath << "\"\n";
  }

 private:
  std::ostream& out_;
};

// The table of the window's components, opened from the logged file's directory under the
// logged file's name (the engine finds VELLAMOR.DBF for vellamor.dbf too, and the log holds
// the name it found).
UndoCount UndoTable(const TableChanges& table, UndoListener& listener) {
  // UTF-8 both ways, also on Windows, where a path's narrow string is in the ANSI code page.
  const std::filesystem::path file(std::u8string(table.table.begin(), table.table.end()));
  const auto utf8 = [](const std::u8string& text) { return std::string(text.begin(), text.end()); };
  TForm1Components components;
  components.vellamor->TableName = utf8(file.filename().u8string());
  components.OpenTable(utf8(file.parent_path().u8string()));
  return UndoChanges(*components.vellamor, table.changes, listener);
}

}  // namespace

int UndoFromLog(const std::string& logFile, std::ostream& out) {
  PrintingListener listener(out);
  UndoCount total;
  std::size_t logged = 0;
  for (const TableChanges& table : ChangesByTable(ReadRunLog(logFile))) {
    out << "Tabelle " << table.table << ":\n";
    const UndoCount count = UndoTable(table, listener);
    total.putBack += count.putBack;
    total.leftAlone += count.leftAlone;
    logged += table.changes.size();
  }
  out << total.putBack << " von " << logged << " Änderungen zurückgenommen";
  if (total.leftAlone > 0) out << ", " << total.leftAlone << " belassen";
  out << ".\n";
  return total.leftAlone == 0 ? kExitSuccess : kExitLeftAlone;
}
