// path_rewrite.cpp - the rewrite run behind "Starten".
#include "path_rewrite.h"

#include <QCursor>
#include <QGuiApplication>
#include <string>

#include "ads_table.h"
#include "exceptions.h"
#include "field.h"

namespace {

constexpr const char* kPathField = "datei";

// Shows the busy cursor from construction until Restore() or destruction, whichever comes first,
// so that every way out of the run gives the pointer back.
class BusyCursor {
 public:
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { Restore(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
  void Restore() {
    if (active_) QGuiApplication::restoreOverrideCursor();
    active_ = false;
  }

 private:
  bool active_ = true;
};

// Holds the table's run lock from construction to destruction, so that every way out of the run
// releases it.
class RunLock {
 public:
  explicit RunLock(TAdsTable& table) : table_(table) { table_.BeginRun(); }
  ~RunLock() { table_.EndRun(); }
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  TAdsTable& table_;
};

bool IsEditing(const TAdsTable& table) {
  return table.State() == TDataSetState::dsEdit || table.State() == TDataSetState::dsInsert;
}

// Locks and rereads the current record (unless an edit of the user's is pending), replaces in its
// path and saves it. On failure the record is left as stored: an edit the run began is cancelled,
// a pending edit of the user's goes on with its path as it was.
void RewriteCurrentRecord(TAdsTable& table, const std::function<QString()>& readNewText,
                          const std::function<QString()>& readOldText) {
  const bool userEditPending = IsEditing(table);
  table.Edit();
  TField* field = table.FieldByName(kPathField);
  const QString stored = QString::fromStdString(field->AsString());
  const QString newText = readNewText();
  const QString oldText = readOldText();
  const QString result = ReplaceFirstOccurrence(stored, oldText, newText);

  try {
    const QByteArray utf8 = result.toUtf8();  // no second copy into a std::string
    field->SetAsString(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  } catch (const EFieldValueError& refusal) {
    if (!userEditPending) table.Cancel();
    // The field says what is wrong; the user needs to know where.
    table.RaiseError("Datensatz " + std::to_string(table.RecNo()) + ": " + refusal.Reason());
  } catch (const EDatabaseError&) {
    if (!userEditPending) table.Cancel();
    throw;
  }
  try {
    table.Post();
  } catch (const Exception&) {
    if (userEditPending) {
      field->SetAsString(stored.toStdString());
    } else {
      table.Cancel();
    }
    throw;
  }
}

}  // namespace

QString ReplaceFirstOccurrence(const QString& stored, const QString& oldText,
                               const QString& newText) {
  if (oldText.isEmpty()) return stored;
  const qsizetype at = stored.indexOf(oldText, 0, Qt::CaseSensitive);
  if (at < 0) return stored;
  QString result = stored;
  return result.replace(at, oldText.size(), newText);
}

void RunPathRewrite(TAdsTable& table, const std::function<QString()>& readNewText,
                    const std::function<QString()>& readOldText,
                    const std::function<void()>& betweenRecords,
                    const std::function<void()>& reportFinished) {
  BusyCursor busy;
  {
    // Released before "fertig" shows: the box may stay open long after the run.
    const RunLock oneRunAtATime(table);
    while (!table.Eof()) {
      RewriteCurrentRecord(table, readNewText, readOldText);
      table.Next();
      if (!table.Eof()) betweenRecords();
    }
    table.Refresh();
    // Refresh clears the end-of-table flag; standing at the end again keeps a second click from
    // rewriting the last record once more.
    table.Last();
    // "fertig" promises that the paths are saved, so they must be on disk before it shows.
    table.FlushFileBuffers();
  }
  busy.Restore();
  reportFinished();
}
