// text_encoding.h - text at the API is ANSI (1252); the engine's own strings (paths for the
// system, messages) are UTF-8. These two conversions sit at the C boundary.
#ifndef VELLAMOR_ENGINE_TEXT_ENCODING_H
#define VELLAMOR_ENGINE_TEXT_ENCODING_H

#include <string>

namespace ace {

// Every 1252 byte has a character, so this never fails.
std::string AnsiToUtf8(const std::string& ansi);
// For messages only: a character without a 1252 byte (from a file name on disk) becomes '?'.
std::string Utf8ToAnsiForDisplay(const std::string& utf8);

}  // namespace ace

#endif
