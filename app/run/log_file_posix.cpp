// log_file_posix.cpp - the log's files on a POSIX system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "log_file.h"

namespace {

// Owns the descriptor and closes it on destruction. Copying is ruled out because two owners would
// close the same number twice.
class PosixLogFile : public LogFile {
 public:
  PosixLogFile(int fd, std::string directoryToSync)
      : fd_(fd), directoryToSync_(std::move(directoryToSync)) {}
  ~PosixLogFile() override { ::close(fd_); }
  PosixLogFile(const PosixLogFile&) = delete;
  PosixLogFile& operator=(const PosixLogFile&) = delete;

  // Each pass drops what the system took: if 60 of 100 bytes were written, the next call offers
  // the other 40. An interrupted call is repeated with the same bytes. After an error, the parts
  // already written stay in the file.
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
    // errno is saved before the close, which could overwrite it.
    const int synced = ::fsync(directory) == 0 ? 0 : errno;
    ::close(directory);
    // Cleared only on success, so that a failed directory sync is tried again at the next Sync.
    if (synced == 0) directoryToSync_.clear();
    return synced;
  }

 private:
  const int fd_;
  std::string directoryToSync_;  // empty once its entry is on stable storage
};

// "run.log" gives ".", "/run.log" gives "/", and "/a/run.log" gives "/a".
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

class PosixLogFiles : public LogFiles {
 public:
  std::unique_ptr<LogFile> Open(const std::string& path, bool create, int* error) override {
    // O_EXCL makes creation fail on an existing path instead of appending to a file that was
    // already there.
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | (create ? O_CREAT | O_EXCL : 0);
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) {
      *error = errno;
      return nullptr;
    }
    // An existing file gets an empty directory, which makes Sync skip the directory step.
    return std::make_unique<PosixLogFile>(fd, create ? DirectoryOf(path) : std::string());
  }

  int CreateDirectory(const std::string& path) override {
    return ::mkdir(path.c_str(), 0700) == 0 ? 0 : errno;
  }
};

}  // namespace

LogFiles& SystemLogFiles() {
  static PosixLogFiles files;
  return files;
}
