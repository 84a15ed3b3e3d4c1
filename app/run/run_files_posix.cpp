// run_files_posix.cpp - the run's files on a POSIX system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "exceptions.h"
#include "run_files.h"

namespace {

class PosixLogFile : public LogFile {
 public:
  PosixLogFile(int fd, std::string directoryToSync)
      : fd_(fd), directoryToSync_(std::move(directoryToSync)) {}
  ~PosixLogFile() override { ::close(fd_); }
  PosixLogFile(const PosixLogFile&) = delete;
  PosixLogFile& operator=(const PosixLogFile&) = delete;

  int Append(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      // A write that takes nothing makes no progress; retrying it would never end.
      if (written == 0) return ENOSPC;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
  }

  int Sync() override {
    if (::fdatasync(fd_) != 0) return errno;
    if (directoryToSync_.empty()) return 0;
    const int directory = ::open(directoryToSync_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return errno;
    const int synced = ::fsync(directory) == 0 ? 0 : errno;
    ::close(directory);
    if (synced == 0) directoryToSync_.clear();
    return synced;
  }

 private:
  const int fd_;
  std::string directoryToSync_;  // empty once its entry is on stable storage
};

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

class PosixLogFiles : public LogFiles {
 public:
  std::unique_ptr<LogFile> Open(const std::string& path, bool create, int* error) override {
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | (create ? O_CREAT | O_EXCL : 0);
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) {
      *error = errno;
      return nullptr;
    }
    return std::make_unique<PosixLogFile>(fd, create ? DirectoryOf(path) : std::string());
  }

  int MakeDirectory(const std::string& path) override {
    return ::mkdir(path.c_str(), 0700) == 0 ? 0 : errno;
  }
};

class PosixReadableFile : public ReadableFile {
 public:
  explicit PosixReadableFile(int fd) : fd_(fd) {}
  ~PosixReadableFile() override { ::close(fd_); }
  PosixReadableFile(const PosixReadableFile&) = delete;
  PosixReadableFile& operator=(const PosixReadableFile&) = delete;

  int Size(std::uint64_t* size) override {
    struct stat status {};
    if (::fstat(fd_, &status) != 0) return errno;
    *size = static_cast<std::uint64_t>(status.st_size);
    return 0;
  }

  int ReadAt(std::uint64_t offset, char* buffer, std::size_t length, std::size_t* got) override {
    for (;;) {
      const ssize_t read = ::pread(fd_, buffer, length, static_cast<off_t>(offset));
      if (read >= 0) {
        *got = static_cast<std::size_t>(read);
        return 0;
      }
      if (errno != EINTR) return errno;
    }
  }

 private:
  const int fd_;
};

}  // namespace

LogFiles& SystemLogFiles() {
  static PosixLogFiles files;
  return files;
}

std::unique_ptr<ReadableFile> OpenForReading(const std::string& path, int* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  return std::make_unique<PosixReadableFile>(fd);
}

int IdentityOf(const std::string& path, FileIdentity* identity) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return errno;
  *identity = FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                           static_cast<std::uint64_t>(status.st_ino)};
  return 0;
}

bool IsNonEmptyFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && status.st_size > 0;
}

std::string DefaultLogDirectory() {
  // A relative $XDG_STATE_HOME is to be ignored, not taken relative to the current directory
  // (which the directory dialog moves).
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/vellamor";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    throw Exception(
        "Das Protokoll kann nicht angelegt werden: weder XDG_STATE_HOME noch HOME nennt ein "
        "absolutes Verzeichnis");
  }
  return std::string(home) + "/.local/state/vellamor";
}

std::string RefusedNameCharacter(std::string_view /*path*/) { return ""; }

bool IsAbsolutePath(std::string_view path) { return path.starts_with('/'); }
