// run_files_posix.cpp - the run's files on a POSIX system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "exceptions.h"
#include "run_files.h"

namespace {

int ReadAtFd(int fd, std::uint64_t offset, char* buffer, std::size_t length, std::size_t* got) {
  for (;;) {
    const ssize_t read = ::pread(fd, buffer, length, static_cast<off_t>(offset));
    if (read >= 0) {
      *got = static_cast<std::size_t>(read);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int SizeOfFd(int fd, std::uint64_t* size) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return errno;
  *size = static_cast<std::uint64_t>(status.st_size);
  return 0;
}

class PosixLogFile : public LogFile {
 public:
  PosixLogFile(int fd, std::string directoryToSync)
      : fd_(fd), directoryToSync_(std::move(directoryToSync)) {}
  ~PosixLogFile() override { ::close(fd_); }
  PosixLogFile(const PosixLogFile&) = delete;
  PosixLogFile& operator=(const PosixLogFile&) = delete;

  int Size(std::uint64_t* size) override { return SizeOfFd(fd_, size); }
  int ReadAt(std::uint64_t offset, char* buffer, std::size_t length, std::size_t* got) override {
    return ReadAtFd(fd_, offset, buffer, length, got);
  }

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

// Whether what `status` describes may hold the user's logs.
LogPlaceRefusal JudgeOwnerAndMode(const struct stat& status) {
  if (status.st_uid != ::geteuid()) return LogPlaceRefusal::kOtherOwner;
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return LogPlaceRefusal::kWritableByOthers;
  return LogPlaceRefusal::kNone;
}

// Looks at `path` without following a link, into `status`: refused when it is a link, or not of
// the kind wanted (a regular file, or a directory).
LogPlace LookAt(const std::string& path, bool folder, struct stat& status) {
  LogPlace place;
  if (::lstat(path.c_str(), &status) != 0) {
    place.error = errno;
    return place;
  }
  place.mode = status.st_mode & 07777;
  if (S_ISLNK(status.st_mode)) {
    place.refusal = LogPlaceRefusal::kLink;
  } else if (folder ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode)) {
    place.refusal = folder ? LogPlaceRefusal::kNotADirectory : LogPlaceRefusal::kNotRegularFile;
  }
  return place;
}

class PosixLogFiles : public LogFiles {
 public:
  std::unique_ptr<LogFile> Create(const std::string& path, int* error) override {
    // O_EXCL refuses a name that exists, a link among them, wherever it points.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      *error = errno;
      return nullptr;
    }
    return std::make_unique<PosixLogFile>(fd, DirectoryOf(path));
  }

  LogPlace OpenExisting(const std::string& path) override {
    // Looked at first, so that a FIFO or a device is not even opened.
    struct stat status {};
    LogPlace place = LookAt(path, false, status);
    if (place.error != 0 || place.refusal != LogPlaceRefusal::kNone) return place;
    // The name may have come to name something else since: a link is refused by the open, a
    // FIFO does not block it, and what was opened is judged again.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      place.error = errno;
      if (place.error == ELOOP) place = LogPlace{0, LogPlaceRefusal::kLink, 0, nullptr};
      return place;
    }
    auto file = std::make_unique<PosixLogFile>(fd, std::string());
    if (::fstat(fd, &status) != 0) {
      place.error = errno;
      return place;
    }
    place.mode = status.st_mode & 07777;
    place.refusal =
        S_ISREG(status.st_mode) ? JudgeOwnerAndMode(status) : LogPlaceRefusal::kNotRegularFile;
    if (place.refusal != LogPlaceRefusal::kNone) return place;
    // Appends are to wait for the disk as any write does.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      place.error = errno;
      return place;
    }
    place.file = std::move(file);
    return place;
  }

  int MakeDirectory(const std::string& path) override {
    return ::mkdir(path.c_str(), 0700) == 0 ? 0 : errno;
  }

  LogPlace LookAtDirectory(const std::string& path) override {
    struct stat status {};
    LogPlace place = LookAt(path, true, status);
    if (place.error == 0 && place.refusal == LogPlaceRefusal::kNone) {
      place.refusal = JudgeOwnerAndMode(status);
    }
    return place;
  }
};

class PosixReadableFile : public ReadableFile {
 public:
  explicit PosixReadableFile(int fd) : fd_(fd) {}
  ~PosixReadableFile() override { ::close(fd_); }
  PosixReadableFile(const PosixReadableFile&) = delete;
  PosixReadableFile& operator=(const PosixReadableFile&) = delete;

  int Size(std::uint64_t* size) override { return SizeOfFd(fd_, size); }
  int ReadAt(std::uint64_t offset, char* buffer, std::size_t length, std::size_t* got) override {
    return ReadAtFd(fd_, offset, buffer, length, got);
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
  // A log is a regular file: a FIFO named in its place must not keep the undo waiting.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
