// replace.cpp - the replacement rule of the rewrite run.
#include "path_run.h"

// Joins the text before the first match, the new text and the rest: "a/b/b" with "b" replaced by
// "xy" gives "a/xy/b".
std::string ReplaceFirstOccurrence(std::string_view stored, std::string_view oldText,
                                   std::string_view newText) {
  // find would match an empty text at 0 and newText would land in front.
  const std::size_t at = oldText.empty() ? std::string_view::npos : stored.find(oldText);
  if (at == std::string_view::npos) return std::string(stored);
  std::string result;
  result.reserve(stored.size() - oldText.size() + newText.size());
  result.append(stored.substr(0, at));
  result.append(newText);
  result.append(stored.substr(at + oldText.size()));
  return result;
}
