#include "run_log_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "exceptions.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

namespace {

std::wstring Wide(const std::string& utf8) {
  const int length = static_cast<int>(utf8.size());
  const int room = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(room), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), room);
  return wide;
}

std::string Utf8(const wchar_t* wide) {
  const int room = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (room <= 0) return {};
  std::string text(static_cast<std::size_t>(room), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), room, nullptr, nullptr);
  text.pop_back();  // the terminating NUL
  return text;
}

}  // namespace

int OpenLogFile(const std::string& path, int flags) {
  return ::_wopen(Wide(path).c_str(), flags | O_BINARY | O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

int SyncLogFile(int fd) { return ::_commit(fd) == 0 ? 0 : errno; }

std::string DefaultLogDirectory() {
  const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
  if (local == nullptr || *local == L'\0') {
    throw Exception("Das Protokoll kann nicht angelegt werden: LOCALAPPDATA ist nicht gesetzt");
  }
  return Utf8(local) + "\\vellamor";
}

bool IsAbsoluteTablePath(const std::string& path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 3 && path[1] == ':' && separator(path[2])) return true;
  return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

#else

int OpenLogFile(const std::string& path, int flags) {
  return ::open(path.c_str(), flags | O_CLOEXEC, 0644);
}

int SyncLogFile(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

std::string DefaultLogDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && *state != '\0') return std::string(state) + "/vellamor";
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    throw Exception(
        "Das Protokoll kann nicht angelegt werden: weder XDG_STATE_HOME noch HOME ist gesetzt");
  }
  return std::string(home) + "/.local/state/vellamor";
}

bool IsAbsoluteTablePath(const std::string& path) { return path.starts_with('/'); }

#endif
