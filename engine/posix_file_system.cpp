#include "posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#if defined(__linux__) && defined(__LP64__)
#include <sys/syscall.h>
#endif

namespace ace {
namespace {

// A run reads, writes, locks and unlocks every record. In a process with threads (any window
// has them) glibc brackets each pread and pwrite, its cancellation points, with two atomic
// updates of the thread's cancellation state, and fcntl unpacks its variable arguments; the
// engine cancels no thread, so on 64-bit Linux (where off_t and struct flock are the kernel's
// own) these go to the kernel directly. Same results, same errno.
#if defined(__linux__) && defined(__LP64__)
ssize_t ReadAtOffset(int fd, void* buffer, std::size_t length, off_t offset) {
  return ::syscall(SYS_pread64, fd, buffer, length, offset);
}
ssize_t WriteAtOffset(int fd, const void* buffer, std::size_t length, off_t offset) {
  return ::syscall(SYS_pwrite64, fd, buffer, length, offset);
}
int SetOpenFileLock(int fd, struct flock* request) {
  return static_cast<int>(::syscall(SYS_fcntl, fd, F_OFD_SETLK, request));
}
#else
ssize_t ReadAtOffset(int fd, void* buffer, std::size_t length, off_t offset) {
  return ::pread(fd, buffer, length, offset);
}
ssize_t WriteAtOffset(int fd, const void* buffer, std::size_t length, off_t offset) {
  return ::pwrite(fd, buffer, length, offset);
}
int SetOpenFileLock(int fd, struct flock* request) { return ::fcntl(fd, F_OFD_SETLK, request); }
#endif

class PosixFile final : public File {
 public:
  PosixFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  const std::string& Path() const override { return path_; }

  Status Size(std::uint64_t* size) override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return ReadFailure(path_, errno);
    *size = static_cast<std::uint64_t>(st.st_size);
    return Status::Ok();
  }

  Status ReadAt(std::uint64_t offset, void* buffer, std::size_t length,
                std::size_t* bytesRead) override {
    std::size_t done = 0;
    while (done < length) {
      const ssize_t n = ReadAtOffset(fd_, static_cast<char*>(buffer) + done, length - done,
                                     static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return ReadFailure(path_, errno);
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    *bytesRead = done;
    return Status::Ok();
  }

  Status WriteAt(std::uint64_t offset, const void* buffer, std::size_t length) override {
    std::size_t done = 0;
    while (done < length) {
      const ssize_t n = WriteAtOffset(fd_, static_cast<const char*>(buffer) + done, length - done,
                                      static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return WriteFailure(path_, errno);
      // A write that takes nothing would otherwise be retried forever.
      if (n == 0) return WriteFailure(path_, EIO);
      done += static_cast<std::size_t>(n);
    }
    return Status::Ok();
  }

  Status Sync() override {
    if (::fdatasync(fd_) != 0) return SyncFailure(path_, errno);
    return Status::Ok();
  }

  void StartWriteBack() override {
#ifdef __linux__
    (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  }

  Status Lock(std::uint64_t offset, std::uint64_t length) override {
    return SetLock(F_WRLCK, offset, length);
  }

  Status LockShared(std::uint64_t offset, std::uint64_t length) override {
    return SetLock(F_RDLCK, offset, length);
  }

  Status Unlock(std::uint64_t offset, std::uint64_t length) override {
    return SetLock(F_UNLCK, offset, length);
  }

  std::optional<LockRange> HeldLock(std::uint64_t offset, std::uint64_t length) override {
    struct flock request = Request(F_WRLCK, offset, length);
    int rc;
    do {
      rc = ::fcntl(fd_, F_OFD_GETLK, &request);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 || request.l_type == F_UNLCK) return std::nullopt;
    return LockRange{static_cast<std::uint64_t>(request.l_start),
                     static_cast<std::uint64_t>(request.l_len)};
  }

  // stat follows symlinks as open did: a re-pointed link names another file. A second hard
  // link keeps the old file alive under another name, so the link count alone says nothing.
  Status CheckIdentity() override {
    struct stat held {};
    if (::fstat(fd_, &held) != 0) return ReadFailure(path_, errno);
    struct stat named {};
    if (::stat(path_.c_str(), &named) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return FileReplaced(path_);
      return ReadFailure(path_, errno);
    }
    if (named.st_dev != held.st_dev || named.st_ino != held.st_ino || held.st_nlink == 0) {
      return FileReplaced(path_);
    }
    return Status::Ok();
  }

  Status Identity(FileIdentity* identity) override {
    struct stat held {};
    if (::fstat(fd_, &held) != 0) return ReadFailure(path_, errno);
    *identity = {static_cast<std::uint64_t>(held.st_dev), static_cast<std::uint64_t>(held.st_ino)};
    return Status::Ok();
  }

 private:
  static struct flock Request(short type, std::uint64_t offset, std::uint64_t length) {
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = static_cast<off_t>(offset);
    request.l_len = static_cast<off_t>(length);
    request.l_pid = 0;  // required by the F_OFD_ commands
    return request;
  }

  Status SetLock(short type, std::uint64_t offset, std::uint64_t length) {
    struct flock request = Request(type, offset, length);
    while (SetOpenFileLock(fd_, &request) != 0) {
      if (errno == EINTR) continue;
      return LockFailure(path_, errno, type == F_UNLCK);
    }
    return Status::Ok();
  }

  std::string path_;
  int fd_;
};

// An absolute path without the names that name nothing for the system: "/a//b" and "/a/./b"
// are "/a/b". A final "/" or "/." stays, which says that a directory is meant.
std::string WithoutDotNames(const std::string& path) {
  std::string out = "/";
  for (std::size_t at = 1; at <= path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string_view name(path.data() + at, end - at);
    const bool final = end == path.size();
    if (!name.empty() && (name != "." || final)) {
      out.append(name);
      if (!final) out += '/';
    }
    at = end + 1;
  }
  return out;
}

class PosixFileSystemImpl final : public FileSystem {
 public:
  Status Open(const std::string& path, Access access, Share share,
              std::unique_ptr<File>* file) override {
    const int flags = (access == Access::kReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return OpenFailure(path, access, share, errno);
    const int how = (share == Share::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    int rc;
    do {
      rc = ::flock(fd, how);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      const int err = errno;
      ::close(fd);
      return OpenFailure(path, access, share, err);
    }
    *file = std::make_unique<PosixFile>(path, fd);
    return Status::Ok();
  }

  PathKind Kind(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return PathKind::kMissing;
    if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
    if (S_ISREG(st.st_mode)) return PathKind::kRegularFile;
    return PathKind::kOther;
  }

  Status ListDirectory(const std::string& directory, std::vector<std::string>* names) override {
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return ReadFailure(directory, errno);
    names->clear();
    while (const dirent* entry = ::readdir(dir)) names->emplace_back(entry->d_name);
    ::closedir(dir);
    return Status::Ok();
  }

  Status AbsolutePath(const std::string& path, std::string* absolute) override {
    std::string full = path;
    if (!path.starts_with('/')) {
      char* current = ::getcwd(nullptr, 0);
      if (current == nullptr) return ReadFailure(".", errno);
      full = std::string(current) + "/" + path;
      std::free(current);
    }
    *absolute = WithoutDotNames(full);
    return Status::Ok();
  }
};

}  // namespace

FileSystem& PosixFileSystem() {
  static PosixFileSystemImpl instance;
  return instance;
}

}  // namespace ace
