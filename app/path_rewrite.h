// path_rewrite.h - the rewrite run behind "Starten": from the current record of the open table
// to the last, each record is locked and read again, the first occurrence of the old text in its
// field `datei` is replaced by the new text, and the record is saved at once.
#ifndef VELLAMOR_APP_PATH_REWRITE_H
#define VELLAMOR_APP_PATH_REWRITE_H

#include <QString>
#include <functional>

class TAdsTable;

// `stored` with its leftmost occurrence of `oldText` (compared in UTF-16 code units, case
// sensitive) replaced by `newText`; unchanged when `oldText` is empty or does not occur.
QString ReplaceFirstOccurrence(const QString& stored, const QString& oldText,
                               const QString& newText);

// Runs the rewrite over `table` under its run lock (TAdsTable::BeginRun; a second run on the
// table refuses to start while this one goes on). The two texts are read anew for every record,
// the new one first; `betweenRecords` is called after each record that another one follows (the
// window lets its paints through there). At the end of the table the view is reloaded, the table
// is left at its end, what was written is flushed to stable storage, and `reportFinished` is
// called (it shows "fertig").
// A failure raises and ends the run where it occurred; records saved before it stay saved.
void RunPathRewrite(TAdsTable& table, const std::function<QString()>& readNewText,
                    const std::function<QString()>& readOldText,
                    const std::function<void()>& betweenRecords,
                    const std::function<void()>& reportFinished);

#endif
