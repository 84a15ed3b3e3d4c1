#include "text_encoding.h"

#include <cstdint>

#include "code_pages.h"
#include "utf8.h"

namespace ace {

std::string StoredTextToUtf8(std::string_view stored, bool oemTable) {
  std::string out;
  out.reserve(stored.size());
  for (char c : stored) {
    const auto byte = static_cast<std::uint8_t>(c);
    utf8::Append(out,
                 oemTable ? code_pages::Cp850ToUnicode(byte) : code_pages::Cp1252ToUnicode(byte));
  }
  return out;
}

}  // namespace ace
