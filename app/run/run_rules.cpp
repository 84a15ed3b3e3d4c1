#include "run_rules.h"

#include <cctype>

namespace run_rules {
namespace {

bool IsNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool SameLetters(std::string_view text, std::string_view lowerName) {
  for (std::size_t i = 0; i < lowerName.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != lowerName[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> ChangedPath(std::string_view stored, const RunTexts& texts) {
  if (texts.oldText.empty()) return std::nullopt;
  const std::size_t at = stored.find(texts.oldText);
  if (at == std::string_view::npos) return std::nullopt;
  std::string result = ReplaceFirstOccurrence(stored, texts.oldText, texts.newText);
  const std::size_t end = result.find_last_not_of(' ');
  result.resize(end == std::string::npos ? 0 : end + 1);
  if (result == stored) return std::nullopt;
  return result;
}

bool KeyNamesPathField(std::string_view keyExpression) {
  const std::size_t length = kPathField.size();
  for (std::size_t at = 0; at + length <= keyExpression.size(); ++at) {
    if (!SameLetters(keyExpression.substr(at), kPathField)) continue;
    const bool startsWord = at == 0 || !IsNameCharacter(keyExpression[at - 1]);
    const bool endsWord =
        at + length == keyExpression.size() || !IsNameCharacter(keyExpression[at + length]);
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

std::string DescribeStaleIndexes(const std::vector<std::string>& indexes) {
  std::string text;
  for (const std::string& index : indexes) {
    if (!text.empty()) text += '\n';
    text += "Der Index " + index +
            " nennt das Feld datei und muss mit dem Programm, dem er gehört, neu aufgebaut "
            "werden.";
  }
  return text;
}

}  // namespace run_rules
