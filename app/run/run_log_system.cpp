/*
 * Compiles one of two sets of the same functions, chosen by _WIN32; they keep no state of their
 * own. Failures to open or sync come back as values, a missing environment variable throws.
 */
#include "run_log_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "exceptions.h"

#ifdef _WIN32
#include <io.h>

#include "windows_text.h"

int OpenLogFile(const std::string& path, int flags) {
  return ::_wopen(WideFromUtf8(path).c_str(), flags | O_BINARY | O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

int SyncLogFile(int fd) { return ::_commit(fd) == 0 ? 0 : errno; }

std::string DefaultLogDirectory() {
  const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
  if (local == nullptr || *local == L'\0') {
    throw Exception("Das Protokoll kann nicht angelegt werden: LOCALAPPDATA ist nicht gesetzt");
  }
  return Utf8FromWide(local) + "\\vellamor";
}

bool IsAbsoluteTablePath(const std::string& path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  // "C:a.dbf" fails here, as path[2] is 'a': it depends on the drive's current directory.
  if (path.size() >= 3 && path[1] == ':' && separator(path[2])) return true;
  return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

#else

int OpenLogFile(const std::string& path, int flags) {
  // O_CLOEXEC keeps programs started later from inheriting the descriptor; 0644 matters only when
  // flags create the file, less the umask.
  return ::open(path.c_str(), flags | O_CLOEXEC, 0644);
}

int SyncLogFile(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

std::string DefaultLogDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // Empty counts as unset; otherwise the result would be "/vellamor", directly under the root.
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
