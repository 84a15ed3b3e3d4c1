// text_encoding.h - messages are UTF-8 (ace.h), while the names and data of a table are bytes of
// its code page. This gives those bytes' characters for a message.
#ifndef VELLAMOR_ENGINE_TEXT_ENCODING_H
#define VELLAMOR_ENGINE_TEXT_ENCODING_H

#include <string>
#include <string_view>

namespace ace {

// The UTF-8 text of bytes in a table file's form: OEM 850 when oemTable, else ANSI 1252. Every
// byte has a character in both, so this never fails.
std::string FileTextToUtf8(std::string_view fileText, bool oemTable);

}  // namespace ace

#endif
