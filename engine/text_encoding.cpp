#include "text_encoding.h"

#include <cstdint>

#include "code_pages.h"
#include "utf8.h"

namespace ace {
namespace {

// A byte that does not start a well-formed sequence stands for itself, as the names on disk
// are matched (table_path.cpp).
std::u32string DecodeName(const std::string& text) {
  return utf8::Decode(text, utf8::Malformed::kKeepByte);
}

}  // namespace

std::string AnsiToUtf8(const std::string& ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char c : ansi) utf8::Append(out, code_pages::Cp1252ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::string Utf8ToAnsiForDisplay(const std::string& utf8) {
  std::string out;
  for (char32_t cp : DecodeName(utf8)) {
    const auto byte =
        cp <= 0xFFFF ? code_pages::UnicodeToCp1252(static_cast<char16_t>(cp)) : std::nullopt;
    out += byte ? static_cast<char>(*byte) : '?';
  }
  return out;
}

}  // namespace ace
