// run_files_windows.cpp - the run's files on Windows: names in UTF-16, the C run time's files in
// binary mode (it would otherwise turn every LF into CR LF), the file's identity from its handle.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "exceptions.h"
#include "run_files.h"
#include "windows_text.h"

namespace {

class WindowsLogFile : public LogFile {
 public:
  explicit WindowsLogFile(int fd) : fd_(fd) {}
  ~WindowsLogFile() override { ::_close(fd_); }
  WindowsLogFile(const WindowsLogFile&) = delete;
  WindowsLogFile& operator=(const WindowsLogFile&) = delete;

  int Append(std::string_view bytes) override {
    while (!bytes.empty()) {
      const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
      const int written = ::_write(fd_, bytes.data(), chunk);
      if (written < 0) return errno;
      if (written == 0) return ENOSPC;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
  }

  // A new file's directory entry is written with the file's own flush on Windows.
  int Sync() override { return ::_commit(fd_) == 0 ? 0 : errno; }

 private:
  const int fd_;
};

class WindowsLogFiles : public LogFiles {
 public:
  std::unique_ptr<LogFile> Open(const std::string& path, bool create, int* error) override {
    const int flags =
        _O_WRONLY | _O_APPEND | _O_BINARY | _O_NOINHERIT | (create ? _O_CREAT | _O_EXCL : 0);
    const int fd = ::_wopen(WideFromUtf8(path).c_str(), flags, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      *error = errno;
      return nullptr;
    }
    return std::make_unique<WindowsLogFile>(fd);
  }

  // The folder inherits the user's profile's rights (%LOCALAPPDATA% is the user's alone).
  int MakeDirectory(const std::string& path) override {
    return ::_wmkdir(WideFromUtf8(path).c_str()) == 0 ? 0 : errno;
  }
};

class WindowsReadableFile : public ReadableFile {
 public:
  explicit WindowsReadableFile(HANDLE file) : file_(file) {}
  ~WindowsReadableFile() override { ::CloseHandle(file_); }
  WindowsReadableFile(const WindowsReadableFile&) = delete;
  WindowsReadableFile& operator=(const WindowsReadableFile&) = delete;

  int Size(std::uint64_t* size) override {
    LARGE_INTEGER bytes;
    if (!::GetFileSizeEx(file_, &bytes)) return EIO;
    *size = static_cast<std::uint64_t>(bytes.QuadPart);
    return 0;
  }

  int ReadAt(std::uint64_t offset, char* buffer, std::size_t length, std::size_t* got) override {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(length, 1u << 30));
    if (!::ReadFile(file_, buffer, wanted, &read, &at)) {
      if (::GetLastError() != ERROR_HANDLE_EOF) return EIO;
      read = 0;
    }
    *got = read;
    return 0;
  }

 private:
  const HANDLE file_;
};

HANDLE OpenHandle(const std::string& path, DWORD access, int* error) {
  const HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), access,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD reason = ::GetLastError();
    *error = reason == ERROR_FILE_NOT_FOUND || reason == ERROR_PATH_NOT_FOUND ? ENOENT
             : reason == ERROR_ACCESS_DENIED                                  ? EACCES
                                                                              : EIO;
  }
  return file;
}

}  // namespace

LogFiles& SystemLogFiles() {
  static WindowsLogFiles files;
  return files;
}

std::unique_ptr<ReadableFile> OpenForReading(const std::string& path, int* error) {
  const HANDLE file = OpenHandle(path, GENERIC_READ, error);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<WindowsReadableFile>(file);
}

int IdentityOf(const std::string& path, FileIdentity* identity) {
  int error = 0;
  const HANDLE file = OpenHandle(path, 0, &error);
  if (file == INVALID_HANDLE_VALUE) return error;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = ::GetFileInformationByHandle(file, &information) != 0;
  ::CloseHandle(file);
  if (!known) return EIO;
  *identity = FileIdentity{
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
  return 0;
}

bool IsNonEmptyFile(const std::string& path) {
  struct _stat64 status {};
  return ::_wstat64(WideFromUtf8(path).c_str(), &status) == 0 && status.st_size > 0;
}

std::string DefaultLogDirectory() {
  const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
  if (local == nullptr || *local == L'\0') {
    throw Exception("Das Protokoll kann nicht angelegt werden: LOCALAPPDATA ist nicht gesetzt");
  }
  return Utf8FromWide(local) + "\\vellamor";
}

// A path from the root of the current drive ("\\Daten\\..."), like one naming its drive or
// server, does not depend on the current directory.
bool IsAbsolutePath(std::string_view path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 3 && path[1] == ':' && separator(path[2])) return true;
  return !path.empty() && separator(path[0]);
}
