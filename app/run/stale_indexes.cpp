// stale_indexes.cpp - which index keys name the path field.
#include "stale_indexes.h"

#include <cctype>

#include "ads_table.h"
#include "path_field.h"

namespace {

// Finds the index files beside a table whose key expression names the path field, and words the
// notice that they need rebuilding. The search tries each position of the expression, comparing
// letters first and then the neighbouring characters.
bool IsNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Expects `lowerName` in lower case and `text` at least as long; the caller's loop bound ensures
// the length.
bool SameLetters(std::string_view text, std::string_view lowerName) {
  for (std::size_t i = 0; i < lowerName.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != lowerName[i]) return false;
  }
  return true;
}

}  // namespace

bool KeyNamesPathField(std::string_view keyExpression) {
  const std::size_t length = kPathField.size();
  // Adding on the left avoids the unsigned wrap that size() - length would give for a short
  // expression.
  for (std::size_t at = 0; at + length <= keyExpression.size(); ++at) {
    if (!SameLetters(keyExpression.substr(at), kPathField)) continue;
    const bool startsWord = at == 0 || !IsNameCharacter(keyExpression[at - 1]);
    const bool endsWord =
        at + length == keyExpression.size() || !IsNameCharacter(keyExpression[at + length]);
    // A match inside a longer name does not end the search, since the whole word may still follow.
    if (startsWord && endsWord) return true;
  }
  return false;
}

std::vector<std::string> IndexesNamingPathField(const TAdsTable& table) {
  std::vector<std::string> named;
  for (const TAdsTable::IndexFile& index : table.IndexFilesBeside()) {
    if (KeyNamesPathField(index.keyExpression)) named.push_back(index.fileName);
  }
  return named;
}

std::string DescribeStaleIndexes(const std::vector<std::string>& indexes,
                                 const std::string& pathField, bool afterRun) {
  std::string text;
  for (const std::string& index : indexes) {
    if (!text.empty()) text += '\n';
    text += "Der Index " + index + " nennt das Feld '" + pathField + "'" +
            (afterRun ? " und muss" : " und müsste nach einem Lauf") +
            " mit dem Programm, dem er gehört, neu aufgebaut werden.";
  }
  return text;
}
