/*
 * Decides whether a stored path changes under a run's two texts, and what it becomes. PathRule
 * encodes both texts once, then Apply and Changes work by byte search; what the bytes alone cannot
 * settle goes to ApplyExactly, which decodes the path, asks ChangedPath and has the field build
 * the stored form or the refusal. Apart from that, the code finds the index files whose key names
 * the path field and words the notice that they must be rebuilt.
 */
#include "run_rules.h"

#include <cctype>
#include <cstring>

#include "byte_scan.h"

namespace run_rules {
namespace {

bool IsNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// `text` must be at least as long as `lowerName`, which the loop bound in KeyNamesPathField
// ensures. Only `text` is folded, so `lowerName` must already be in lower case.
bool SameLetters(std::string_view text, std::string_view lowerName) {
  for (std::size_t i = 0; i < lowerName.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != lowerName[i]) return false;
  }
  return true;
}

// A control character (below 0x20, or 0x7F) is ASCII, the same in every code page.
bool HoldsControlByte(std::string_view bytes) { return byte_scan::Holds<'\x7F'>(bytes, 0x20); }

}  // namespace

std::optional<std::string> ChangedPath(std::string_view stored, const RunTexts& texts) {
  // An empty search text would be found at position 0 of every path.
  if (texts.oldText.empty()) return std::nullopt;
  const std::size_t at = stored.find(texts.oldText);
  if (at == std::string_view::npos) return std::nullopt;
  std::string result = ReplaceFirstOccurrence(stored, texts.oldText, texts.newText);
  const std::size_t end = result.find_last_not_of(' ');
  result.resize(end == std::string::npos ? 0 : end + 1);
  // Trimming can undo a replacement: x replaced by "x " at the end of /a/x gives "/a/x ", which
  // trims back to /a/x and counts as unchanged.
  if (result == stored) return std::nullopt;
  return result;
}

// Members are initialized in the order of their declaration, so sameBytes_ and plainTexts_ can
// read those before them. `field` and `texts` are kept as references and must outlive the rule.
PathRule::PathRule(const TField& field, const RunTexts& texts)
    : field_(field),
      texts_(texts),
      exactOnly_(field.DataType() != TFieldType::ftString),
      oldBytes_(field.EncodeText(texts.oldText)),
      newBytes_(field.EncodeText(texts.newText)),
      sameBytes_(oldBytes_ && newBytes_ && *oldBytes_ == *newBytes_),
      plainTexts_(!exactOnly_ && oldBytes_ && newBytes_ && !oldBytes_->empty() &&
                  !newBytes_->empty() && newBytes_->back() != ' ' && !sameBytes_ &&
                  !HoldsControlByte(*oldBytes_) && !HoldsControlByte(*newBytes_)) {}

bool PathRule::Apply(std::string_view storedText, Result& result) const {
  if (exactOnly_) return ApplyExactly(storedText, result);
  // A character the code page lacks is in no stored text.
  if (texts_.oldText.empty() || !oldBytes_) return false;
  const std::size_t at = storedText.find(*oldBytes_);
  if (at == std::string_view::npos) return false;
  // Tested after the search, so that a record without the old text counts as unchanged and gets no
  // refusal.
  if (!newBytes_) return ApplyExactly(storedText, result);
  // Put together in the room of the last record's result, its size set once.
  const std::string_view after = storedText.substr(at + oldBytes_->size());
  std::string& bytes = result.bytes;
  // For /alt/a with alt replaced by neu1, at is 1 and after is /a: 1 + 4 + 2 = 7 bytes.
  // `storedText` must not point into result.bytes, which is overwritten here.
  bytes.resize(at + newBytes_->size() + after.size());
  char* out = bytes.data();
  std::memcpy(out, storedText.data(), at);
  std::memcpy(out + at, newBytes_->data(), newBytes_->size());
  std::memcpy(out + at + newBytes_->size(), after.data(), after.size());
  // Only trailing blanks can make the result read back as the stored text did when the texts
  // differ: without them, nothing to trim and nothing to compare.
  if (bytes.empty() || bytes.back() == ' ' || sameBytes_) {
    const std::size_t end = bytes.find_last_not_of(' ');
    bytes.resize(end == std::string::npos ? 0 : end + 1);
    if (bytes == storedText) return false;
  }
  if (HoldsControlByte(bytes) || bytes.size() > field_.Size()) {
    return ApplyExactly(storedText, result);
  }
  result.refusal.reset();
  return true;
}

bool PathRule::Changes(std::string_view storedText, Result& result) const {
  if (!plainTexts_) return Apply(storedText, result);
  const std::size_t at = storedText.find(*oldBytes_);
  if (at == std::string_view::npos) return false;
  const std::size_t size = storedText.size() - oldBytes_->size() + newBytes_->size();
  // back() needs a non-empty text, which the match ensures, as plainTexts_ rules out an empty old
  // text. A control byte may sit in the very part that is replaced, so finding one only passes the
  // question to Apply.
  if (storedText.back() == ' ' || size > field_.Size() || HoldsControlByte(storedText)) {
    return Apply(storedText, result);
  }
  result.refusal.reset();
  return true;
}

bool PathRule::ApplyExactly(std::string_view storedText, Result& result) const {
  std::string stored;
  field_.DecodeText(storedText, stored);
  const std::optional<std::string> changed = ChangedPath(stored, texts_);
  if (!changed) return false;
  field_values::Stored form = field_.StoredFormOf(*changed);
  result.bytes = std::move(form.bytes);
  result.refusal = std::move(form.refusal);
  return true;
}

bool KeyNamesPathField(std::string_view keyExpression) {
  const std::size_t length = kPathField.size();
  for (std::size_t at = 0; at + length <= keyExpression.size(); ++at) {
    if (!SameLetters(keyExpression.substr(at), kPathField)) continue;
    const bool startsWord = at == 0 || !IsNameCharacter(keyExpression[at - 1]);
    const bool endsWord =
        at + length == keyExpression.size() || !IsNameCharacter(keyExpression[at + length]);
    // In UPPER(datei) the match at 6 stands between brackets and counts. In dateiname the n behind
    // it rules it out, and the search goes on, since a later match may stand alone.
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
