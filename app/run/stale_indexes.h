// stale_indexes.h - the Clipper indexes beside a table that a run leaves behind its data: those
// whose key names the path field. The run does not change index files; the program that owns
// such an index must rebuild it.
#ifndef VELLAMOR_APP_RUN_STALE_INDEXES_H
#define VELLAMOR_APP_RUN_STALE_INDEXES_H

#include <string>
#include <string_view>
#include <vector>

class TAdsTable;

// True when an index key expression names the path field as a whole word, in any letter case.
bool KeyNamesPathField(std::string_view keyExpression);

// The NTX files beside the open table whose key names the path field, by file name.
std::vector<std::string> IndexesNamingPathField(const TAdsTable& table);

// One line per index (no line break at the end): that its key names the path field (its name as
// the table has it) and it must be rebuilt (`afterRun`: the run changed records) or would have
// to be after a run (a forecast, which wrote nothing).
std::string DescribeStaleIndexes(const std::vector<std::string>& indexes,
                                 const std::string& pathField, bool afterRun);

#endif
