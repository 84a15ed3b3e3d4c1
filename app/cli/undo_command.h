// undo_command.h - `vellamor --rueckgaengig LOGDATEI`: undoes the log (undo.h), each table it
// names opened as the window opens its table, and prints what it did.
#ifndef VELLAMOR_APP_CLI_UNDO_COMMAND_H
#define VELLAMOR_APP_CLI_UNDO_COMMAND_H

#include <ostream>
#include <string>

#include "ads_indexes.h"
#include "undo.h"

// Prints to `out`: each line of the log left out (torn, unreadable, its record gone) and why;
// one line per record put back ("Satz 17: <new> -> <old>", a NUL or control character shown as
// its picture, as the log writes it) or left alone (why), each run of lines of one table under
// "Tabelle <path as logged>:"; at the end the count and a line per index beside each table
// (DescribeIndexes; under "Indexe neben <table>:" when the log names several). The indexes are
// kept in the orders the log names for them, unless `indexChoices` say otherwise. Returns
// kExitSuccess when every record holds what it should, else kExitLeftAlone (a record left
// alone, a line left out that is not the torn last one). A log that cannot be
// read or is malformed, a table that does not open, and every other failure raise; what was put
// back before stays put back, and the failure's text then says how much that was.
int UndoFromLog(const std::string& logFile, const TIndexChoices& indexChoices, std::ostream& out);

// How the end of an undo reads, on the command line and in the window's box: the count
// (DescribeUndo) and a line per index beside each table, under "Indexe neben <table>:" when the
// log names several tables; no line break at the end.
std::string DescribeUndoOutcome(const UndoCount& count);

#endif
