// ansi_text.cpp - UTF-8 <-> ANSI bytes of the table's code page.
#include "ansi_text.h"

#include <cstdint>
#include <cstdio>

#include "code_pages.h"

namespace ansi_text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

// Decodes the code point at text[pos], advancing pos; kReplacement for a malformed sequence
// (overlong forms, surrogates and values past U+10FFFF included).
char32_t DecodeNext(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<std::uint8_t>(text[pos++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t ch = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, ch = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, ch = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, ch = lead & 0x07, minimum = 0x10000;
  } else {
    return kReplacement;
  }
  for (int i = 0; i < extra; ++i) {
    if (pos >= text.size()) return kReplacement;
    const auto next = static_cast<std::uint8_t>(text[pos]);
    if ((next & 0xC0) != 0x80) return kReplacement;
    ch = (ch << 6) | (next & 0x3F);
    ++pos;
  }
  if (ch < minimum || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return kReplacement;
  return ch;
}

}  // namespace

std::string ToUtf8(std::string_view ansi, bool oemTable) {
  std::string out;
  out.reserve(ansi.size());
  for (char byte : ansi) {
    AppendUtf8(out, code_pages::AnsiTextToUnicode(static_cast<std::uint8_t>(byte), oemTable));
  }
  return out;
}

Encoded FromUtf8(std::string_view utf8, bool oemTable) {
  Encoded result;
  result.bytes.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // A malformed sequence decodes as U+FFFD, which neither code page holds.
    const char32_t ch = DecodeNext(utf8, pos);
    std::optional<std::uint8_t> byte;
    if (ch <= 0xFFFF) byte = code_pages::UnicodeToAnsiText(static_cast<char16_t>(ch), oemTable);
    if (!byte) {
      result.unstorable = ch;
      return result;
    }
    result.bytes += static_cast<char>(*byte);
  }
  return result;
}

std::string DescribeCharacter(char32_t ch) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
  std::string shown;
  // Control characters would be invisible inside the quotes.
  if (ch >= 0x20 && ch != 0x7F) AppendUtf8(shown, ch);
  return shown.empty() ? std::string(code) : "'" + shown + "' (" + code + ")";
}

}  // namespace ansi_text
