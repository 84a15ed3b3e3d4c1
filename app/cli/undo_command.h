// undo_command.h - `vellamor --rueckgaengig LOGDATEI`: reads the log, opens each table it names
// once (in the order the log first names them) as the window opens its table, undoes that
// table's changes and prints what it did.
#ifndef VELLAMOR_APP_CLI_UNDO_COMMAND_H
#define VELLAMOR_APP_CLI_UNDO_COMMAND_H

#include <ostream>
#include <string>

// Prints to `out`, per table "Tabelle <path>:", then one line per logged change ("Satz 17:
// <new> -> <old>" put back, or why it was left alone), and at the end the count. Returns
// kExitSuccess when every change was put back, kExitLeftAlone when some were left alone. A log
// that cannot be read, a malformed line, a table that does not open and every other failure
// raise; what was put back before stays put back.
int UndoFromLog(const std::string& logFile, std::ostream& out);

#endif
