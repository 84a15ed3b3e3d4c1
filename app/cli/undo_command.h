// undo_command.h - `vellamor --rueckgaengig LOGDATEI`: undoes the log (undo.h), each table it
// names opened as the window opens its table, and prints what it did.
#ifndef VELLAMOR_APP_CLI_UNDO_COMMAND_H
#define VELLAMOR_APP_CLI_UNDO_COMMAND_H

#include <ostream>
#include <string>

#include "undo.h"

// Prints to `out`: that the log's last line is incomplete and left out, when it is; one line
// per record put back ("Satz 17: <new> -> <old>") or left alone (why), each run of lines of one
// table under "Tabelle <path as logged>:"; at the end the count and a line per index beside
// each table (DescribeIndexes; under "Indexe neben <table>:" when the log names several).
// Returns kExitSuccess when no record was left alone, else kExitLeftAlone. A log that cannot be
// read or is malformed, a table that does not open, and every other failure raise; what was put
// back before stays put back, and the failure's text then says how much that was.
int UndoFromLog(const std::string& logFile, std::ostream& out);

// How the end of an undo reads, on the command line and in the window's box: the count
// (DescribeUndo) and a line per index beside each table, under "Indexe neben <table>:" when the
// log names several tables; no line break at the end.
std::string DescribeUndoOutcome(const UndoCount& count);

#endif
