/*
 * Turns a table's bytes into UTF-8 for messages, one character per byte, through the code page
 * that oemTable picks.
 */
#include "text_encoding.h"

#include <cstdint>

#include "code_pages.h"
#include "utf8.h"

namespace ace {

std::string FileTextToUtf8(std::string_view fileText, bool oemTable) {
  std::string out;
  out.reserve(fileText.size());
  for (char c : fileText) {
    // Where char is signed, bytes from 0x80 up would otherwise be negative.
    const auto byte = static_cast<std::uint8_t>(c);
    utf8::Append(out,
                 oemTable ? code_pages::Cp850ToUnicode(byte) : code_pages::Cp1252ToUnicode(byte));
  }
  return out;
}

}  // namespace ace
