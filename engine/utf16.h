// utf16.h - UTF-8 to UTF-16 and back, for the Windows system's wide-character calls (file
// names, the command line, the environment), in the `code_pages` library beside utf8.h: the one
// conversion of every layer, the engine's Windows file system and the program's alike.
#ifndef VELLAMOR_ENGINE_UTF16_H
#define VELLAMOR_ENGINE_UTF16_H

#include <string>
#include <string_view>

#include "utf8.h"

namespace utf16 {

// A malformed UTF-8 sequence decodes as `malformed` says (utf8.h); characters beyond U+FFFF
// become surrogate pairs.
std::u16string FromUtf8(std::string_view text, utf8::Malformed malformed);
// A surrogate without its partner (Windows names may hold one) becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

#ifdef _WIN32
// The same for Windows' wchar_t (16 bits there). A byte that is no UTF-8 stands for itself, as
// the engine matches names on disk (table_path.cpp).
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);
#endif

}  // namespace utf16

#endif
