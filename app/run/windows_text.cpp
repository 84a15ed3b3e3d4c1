/*
 * Each conversion calls Windows twice, first for the size needed, then to fill a string of that
 * size.
 */
#include "windows_text.h"

#include <windows.h>

std::wstring WideFromUtf8(const std::string& utf8) {
  const int length = static_cast<int>(utf8.size());
  // With an explicit length no NUL is counted; empty text yields 0 and so an empty result.
  const int room = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(room), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), room);
  return wide;
}

std::string Utf8FromWide(const wchar_t* wide) {
  const int room = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // Even empty text counts 1, for its NUL, so 0 means failure.
  if (room <= 0) return {};
  std::string text(static_cast<std::size_t>(room), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), room, nullptr, nullptr);
  text.pop_back();  // the terminating NUL
  return text;
}
