// index_command.h - `vellamor --index-neu VERZ [--index DATEI]... [--index-ordnung ...]`: builds
// anew every Clipper index beside the table that is the table's, after a killed run or undo left
// it behind its table, or another program changed the table without it.
#ifndef VELLAMOR_APP_CLI_INDEX_COMMAND_H
#define VELLAMOR_APP_CLI_INDEX_COMMAND_H

#include <ostream>
#include <string>

#include "ads_indexes.h"

// Opens VERZ/vellamor.dbf as the window does, under the table's run lock (not while a run or an
// undo of this tool works on it), and under Clipper's lock of the whole table (refused while
// other programs hold records past the wait) checks the indexes with the user's choices and
// rebuilds in place, under each index's exclusive lock, every index that is the table's (it
// fits no other table of the folder, or --index names it; TAdsIndexes::Rebuild; other programs
// that have it open read it anew through its update counter), then checks each it built.
// Prints one line per index: rebuilt, or why not; "no index" when there is none. Returns
// kExitSuccess; an index of the table that could not be rebuilt, and every other failure,
// raise, naming the index and why, after the lines of the others.
int RebuildIndexesFromCommandLine(const std::string& directory, const TIndexChoices& choices,
                                  std::ostream& out);

#endif
