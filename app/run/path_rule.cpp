// path_rule.cpp - the replacement rule, on the text and on the stored bytes.
#include "path_rule.h"

#include <cstring>

#include "byte_scan.h"

namespace {

// A control character (below 0x20, or 0x7F) is ASCII, the same in every code page.
bool HoldsControlByte(std::string_view bytes) { return byte_scan::Holds<'\x7F'>(bytes, 0x20); }

}  // namespace

std::optional<std::string> ChangedPath(std::string_view stored, const RunTexts& texts) {
  if (texts.oldText.empty()) return std::nullopt;
  const std::size_t at = stored.find(texts.oldText);
  if (at == std::string_view::npos) return std::nullopt;
  std::string result;
  result.reserve(stored.size() - texts.oldText.size() + texts.newText.size());
  result.append(stored.substr(0, at));
  result.append(texts.newText);
  result.append(stored.substr(at + texts.oldText.size()));
  const std::size_t end = result.find_last_not_of(' ');
  result.resize(end == std::string::npos ? 0 : end + 1);
  if (result == stored) return std::nullopt;
  return result;
}

PathRule::PathRule(const TField& field, const RunTexts& texts)
    : field_(field),
      texts_(texts),
      exactOnly_(field.DataType() != TFieldType::ftString),
      oldBytes_(field.EncodeText(texts.oldText)),
      newBytes_(field.EncodeText(texts.newText)),
      sameBytes_(oldBytes_ && newBytes_ && *oldBytes_ == *newBytes_) {}

bool PathRule::Apply(std::string_view storedText, Result& result) const {
  if (exactOnly_) return ApplyExactly(storedText, result);
  // A character the code page lacks is in no stored text.
  if (texts_.oldText.empty() || !oldBytes_) return false;
  const std::size_t at = storedText.find(*oldBytes_);
  if (at == std::string_view::npos) return false;
  if (!newBytes_) return ApplyExactly(storedText, result);
  // Put together in the room of the last record's result, its size set once.
  const std::string_view after = storedText.substr(at + oldBytes_->size());
  std::string& bytes = result.bytes;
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
