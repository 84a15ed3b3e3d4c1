// ansi_text.cpp - UTF-8 <-> ANSI bytes of the table's code page.
#include "ansi_text.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "code_pages.h"
#include "utf8.h"

namespace ansi_text {
namespace {

// The UTF-8 form of the character behind each byte 0x80-0xFF, for either kind of table, made
// once: a run converts two paths for every record it changes, a lookup per non-ASCII byte.
struct Utf8Character {
  std::uint8_t length = 0;
  char bytes[3] = {};
};
using HighHalf = std::array<Utf8Character, 128>;

HighHalf MakeHighHalf(bool oemTable) {
  HighHalf half;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    std::string text;
    utf8::Append(text, code_pages::AnsiTextToUnicode(static_cast<std::uint8_t>(byte), oemTable));
    Utf8Character& character = half[static_cast<std::size_t>(byte - 0x80)];
    character.length = static_cast<std::uint8_t>(text.size());
    std::memcpy(character.bytes, text.data(), text.size());
  }
  return half;
}

const HighHalf& HighHalfOf(bool oemTable) {
  static const HighHalf ansi = MakeHighHalf(false);
  static const HighHalf oem = MakeHighHalf(true);
  return oemTable ? oem : ansi;
}

}  // namespace

bool IsUtf8(std::string_view text) {
  constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    if (utf8::DecodeNext(text, pos, utf8::Malformed::kReplace) == utf8::kReplacement &&
        text.substr(start, pos - start) != kReplacementBytes) {
      return false;
    }
  }
  return true;
}

std::string ToUtf8(std::string_view ansi, bool oemTable) {
  std::string out;
  AppendUtf8(out, ansi, oemTable);
  return out;
}

void AppendUtf8(std::string& out, std::string_view ansi, bool oemTable) {
  const HighHalf& high = HighHalfOf(oemTable);
  out.reserve(out.size() + ansi.size());
  std::size_t pos = 0;
  while (pos < ansi.size()) {
    // ASCII is itself in both code pages and in UTF-8; paths are mostly ASCII.
    const std::size_t ascii = code_pages::AsciiPrefixLength(ansi.data() + pos, ansi.size() - pos);
    out.append(ansi.data() + pos, ascii);
    pos += ascii;
    if (pos == ansi.size()) break;
    const Utf8Character& character = high[static_cast<std::uint8_t>(ansi[pos++]) - 0x80];
    out.append(character.bytes, character.length);
  }
}

Encoded FromUtf8(std::string_view utf8, bool oemTable) {
  Encoded result;
  result.bytes.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // ASCII: the same bytes in both.
    const std::size_t ascii = code_pages::AsciiPrefixLength(utf8.data() + pos, utf8.size() - pos);
    result.bytes.append(utf8.data() + pos, ascii);
    pos += ascii;
    if (pos == utf8.size()) break;
    // A malformed sequence decodes as U+FFFD, which neither code page holds.
    const char32_t ch = utf8::DecodeNext(utf8, pos, utf8::Malformed::kReplace);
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

std::optional<std::string> ToOemFileBytes(std::string_view utf8) {
  // The engine's ANSI bytes of an OEM table pair with the file's bytes one to one.
  Encoded encoded = FromUtf8(utf8, /*oemTable=*/true);
  if (encoded.unstorable) return std::nullopt;
  for (char& byte : encoded.bytes) {
    byte = static_cast<char>(code_pages::AnsiToOem(static_cast<std::uint8_t>(byte)));
  }
  return std::move(encoded.bytes);
}

std::string DescribeCharacter(char32_t ch) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
  std::string shown;
  // Control characters would be invisible inside the quotes.
  if (ch >= 0x20 && ch != 0x7F) utf8::Append(shown, ch);
  return shown.empty() ? std::string(code) : "'" + shown + "' (" + code + ")";
}

}  // namespace ansi_text
