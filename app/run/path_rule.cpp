// path_rule.cpp - the replacement rule, on the text and on the ANSI bytes.
#include "path_rule.h"

#include <cstring>

#include "byte_scan.h"

namespace {

// A control character (below 0x20, or 0x7F) is ASCII, the same in every code page.
bool HoldsControlByte(std::string_view bytes) { return byte_scan::Holds<'\x7F'>(bytes, 0x20); }

}  // namespace

std::optional<std::string> ChangedPath(std::string_view path, const RunTexts& texts) {
  if (texts.oldText.empty()) return std::nullopt;
  const std::size_t at = path.find(texts.oldText);
  if (at == std::string_view::npos) return std::nullopt;
  std::string result;
  result.reserve(path.size() - texts.oldText.size() + texts.newText.size());
  result.append(path.substr(0, at));
  result.append(texts.newText);
  result.append(path.substr(at + texts.oldText.size()));
  const std::size_t end = result.find_last_not_of(' ');
  result.resize(end == std::string::npos ? 0 : end + 1);
  if (result == path) return std::nullopt;
  return result;
}

PathRule::PathRule(const TField& field, const RunTexts& texts)
    : field_(field),
      texts_(texts),
      exactOnly_(field.DataType() != TFieldType::ftString),
      oldBytes_(field.EncodeText(texts.oldText)),
      newBytes_(field.EncodeText(texts.newText)),
      sameBytes_(oldBytes_ && newBytes_ && *oldBytes_ == *newBytes_) {}

bool PathRule::Apply(std::string_view ansiText, Result& result) const {
  if (exactOnly_) return ApplyExactly(ansiText, result);
  // A character the code page lacks is in no field.
  if (texts_.oldText.empty() || !oldBytes_) return false;
  const std::size_t at = ansiText.find(*oldBytes_);
  if (at == std::string_view::npos) return false;
  if (!newBytes_) return ApplyExactly(ansiText, result);
  // Put together in the room of the last record's result, its size set once.
  const std::string_view after = ansiText.substr(at + oldBytes_->size());
  std::string& bytes = result.bytes;
  bytes.resize(at + newBytes_->size() + after.size());
  char* out = bytes.data();
  std::memcpy(out, ansiText.data(), at);
  std::memcpy(out + at, newBytes_->data(), newBytes_->size());
  std::memcpy(out + at + newBytes_->size(), after.data(), after.size());
  // Only trailing blanks can make the result read back as the field's text did when the texts
  // differ: without them, nothing to trim and nothing to compare.
  if (bytes.empty() || bytes.back() == ' ' || sameBytes_) {
    const std::size_t end = bytes.find_last_not_of(' ');
    bytes.resize(end == std::string::npos ? 0 : end + 1);
    if (bytes == ansiText) return false;
  }
  if (HoldsControlByte(bytes) || bytes.size() > field_.Size()) {
    return ApplyExactly(ansiText, result);
  }
  result.refusal.reset();
  return true;
}

bool PathRule::ApplyExactly(std::string_view ansiText, Result& result) const {
  std::string path;
  field_.DecodeText(ansiText, path);
  const std::optional<std::string> changed = ChangedPath(path, texts_);
  if (!changed) return false;
  field_values::AnsiValue value = field_.AnsiValueOf(*changed);
  result.bytes = std::move(value.bytes);
  result.refusal = std::move(value.refusal);
  return true;
}
