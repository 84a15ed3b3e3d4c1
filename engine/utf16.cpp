/*
 * Converts between UTF-8 and UTF-16 one character at a time, leaving the UTF-8 side to utf8.h. The
 * Windows wrappers go through the same two functions, copying or reinterpreting the units as
 * wchar_t.
 */
#include "utf16.h"

namespace utf16 {
namespace {

bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::u16string FromUtf8(std::string_view text, utf8::Malformed malformed) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t ch = utf8::DecodeNext(text, pos, malformed);
    if (ch <= 0xFFFF) {
      out += static_cast<char16_t>(ch);
    } else {
      // Example: U+1F600 less 0x10000 is 0xF600; its upper bits, 0x3D, give 0xD83D and its low ten
      // bits, 0x200, give 0xDE00.
      out += static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A high surrogate at the very end has no partner and falls to the next branch.
    if (IsHigh(unit) && i + 1 < text.size() && IsLow(text[i + 1])) {
      utf8::Append(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (IsHigh(unit) || IsLow(unit)) {
      utf8::Append(out, utf8::kReplacement);
    } else {
      utf8::Append(out, unit);
    }
  }
  return out;
}

#ifdef _WIN32
std::wstring WideFromUtf8(std::string_view utf8) {
  const std::u16string units = FromUtf8(utf8, utf8::Malformed::kKeepByte);
  return std::wstring(units.begin(), units.end());
}

std::string Utf8FromWide(std::wstring_view wide) {
  // Valid because wchar_t has 16 bits on Windows.
  return ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}
#endif

}  // namespace utf16
