// run_rules.h - the small rules that the forecast and the run share (inside path_run).
#ifndef VELLAMOR_APP_RUN_RUN_RULES_H
#define VELLAMOR_APP_RUN_RUN_RULES_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "path_run.h"

namespace run_rules {

inline constexpr std::string_view kPathField = "datei";

// The path that `stored` becomes, as the field reads it back (trailing blanks are padding), or
// nothing when it reads back unchanged.
std::optional<std::string> ChangedPath(std::string_view stored, const RunTexts& texts);

// True when an index key expression names the path field as a whole word, in any letter case.
bool KeyNamesPathField(std::string_view keyExpression);

// The NTX files beside the table whose key names the path field.
std::vector<std::string> IndexesNamingPathField(const TAdsTable& table);

// "Der Index X nennt das Feld datei und muss ..." for each of them, one per line.
std::string DescribeStaleIndexes(const std::vector<std::string>& indexes);

}  // namespace run_rules

#endif
