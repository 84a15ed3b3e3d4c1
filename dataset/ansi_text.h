// ansi_text.h - conversion between the data set's UTF-8 text and the ANSI bytes in which the
// engine passes text, for a table of either character type.
//
// An OEM table's ANSI bytes stand for code page 850 characters through the engine's OEM pairing
// (code_pages.h), not for the Windows 1252 characters of the same bytes.
#ifndef VELLAMOR_DATASET_ANSI_TEXT_H
#define VELLAMOR_DATASET_ANSI_TEXT_H

#include <optional>
#include <string>
#include <string_view>

namespace ansi_text {

// The UTF-8 text of ANSI bytes; every byte is one character.
std::string ToUtf8(std::string_view ansi, bool oemTable);
// The same, appended to `out`.
void AppendUtf8(std::string& out, std::string_view ansi, bool oemTable);

// The result of encoding UTF-8 text: the ANSI bytes, or the first character that cannot be
// stored (U+FFFD for a byte sequence that is not UTF-8).
struct Encoded {
  std::string bytes;
  std::optional<char32_t> unstorable;
};
Encoded FromUtf8(std::string_view utf8, bool oemTable);

// The bytes of UTF-8 text as an OEM table's file stores them (code page 850), for a program that
// writes such a file itself; nothing when a character is not in code page 850.
std::optional<std::string> ToOemFileBytes(std::string_view utf8);

// True when `text` is well-formed UTF-8 (shortest forms, no surrogates, nothing past U+10FFFF).
bool IsUtf8(std::string_view text);

// "'€' (U+20AC)": a character as an error message names it.
std::string DescribeCharacter(char32_t ch);

}  // namespace ansi_text

#endif
