// windows_text.h - the program's text (UTF-8) as Windows' wide-character calls take it (UTF-16)
// and back, for the few places of the program that call Windows: the log's files and the
// command line's arguments. Windows only (built into path_run there).
#ifndef VELLAMOR_APP_RUN_WINDOWS_TEXT_H
#define VELLAMOR_APP_RUN_WINDOWS_TEXT_H

#include <string>

std::wstring WideFromUtf8(const std::string& utf8);
// wide: NUL-terminated.
std::string Utf8FromWide(const wchar_t* wide);

#endif
