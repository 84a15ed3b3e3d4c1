// utf16.h - UTF-8 to UTF-16 and back, for the Windows system's wide-character calls (file
// names, the command line, the console), in the `code_pages` library beside utf8.h. Every
// layer converts there once: the engine's Windows file system and the program's command line.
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

}  // namespace utf16

#endif
