#include "text_encoding.h"

#include <cstdint>
#include <vector>

#include "code_pages.h"

namespace ace {
namespace {

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes UTF-8; a byte that does not start a valid sequence stands for itself (U+FFFD would
// make two different names fold alike).
std::vector<char32_t> DecodeUtf8(const std::string& text) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::size_t extra = 0;
    if (lead >= 0xC2 && lead < 0xE0) extra = 1;
    if (lead >= 0xE0 && lead < 0xF0) extra = 2;
    if (lead >= 0xF0 && lead < 0xF5) extra = 3;
    char32_t cp = extra == 0 ? lead : lead & (0x7F >> (extra + 1));
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = i + k < text.size() ? static_cast<std::uint8_t>(text[i + k]) : 0;
      if ((next & 0xC0) != 0x80) {
        extra = 0;
        cp = lead;
        break;
      }
      cp = (cp << 6) | (next & 0x3F);
    }
    out.push_back(cp);
    i += 1 + extra;
  }
  return out;
}

}  // namespace

std::string AnsiToUtf8(const std::string& ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char c : ansi) AppendUtf8(out, code_pages::Cp1252ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::string Utf8ToAnsiForDisplay(const std::string& utf8) {
  std::string out;
  for (char32_t cp : DecodeUtf8(utf8)) {
    const auto byte =
        cp <= 0xFFFF ? code_pages::UnicodeToCp1252(static_cast<char16_t>(cp)) : std::nullopt;
    out += byte ? static_cast<char>(*byte) : '?';
  }
  return out;
}

std::string FoldCaseUtf8(const std::string& utf8) {
  std::string out;
  for (char32_t cp : DecodeUtf8(utf8)) {
    const bool upper = (cp >= 'A' && cp <= 'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7);
    AppendUtf8(out, upper ? cp + 0x20 : cp);
  }
  return out;
}

}  // namespace ace
