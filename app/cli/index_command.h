// index_command.h - `vellamor --index-neu VERZ`: builds anew every Clipper index beside the
// table that the tool keeps, after a killed run or undo left it behind its table, or another
// program changed the table without it.
#ifndef VELLAMOR_APP_CLI_INDEX_COMMAND_H
#define VELLAMOR_APP_CLI_INDEX_COMMAND_H

#include <ostream>
#include <string>

// Opens VERZ/vellamor.dbf as the window does, under the table's run lock (not while a run or an
// undo of this tool works on it), and rebuilds in place, under each index's exclusive lock,
// every index of a kind the tool keeps (TAdsIndexes::Rebuild; other programs that have it open
// read it anew through its update counter). Prints one line per index: rebuilt, or why the tool
// does not keep it; "no index" when there is none. Returns kExitSuccess; an index of a kind the
// tool keeps that could not be rebuilt, and every other failure, raise, naming the index and
// why, after the lines of the others.
int RebuildIndexesFromCommandLine(const std::string& directory, std::ostream& out);

#endif
