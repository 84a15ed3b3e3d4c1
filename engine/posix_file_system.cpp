// posix_file_system.cpp - the file system on Linux: pread/pwrite, fdatasync, open-file-description
// record locks (F_OFD_SETLK) and flock for the share lock; modes and owners for the files and
// folders that must be the user's alone.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "file_system.h"
#include "path_names.h"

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

// How a file was opened: to append (Create, OpenPrivate), or at offsets only.
enum class Appending { kNo, kYes };

class PosixFile final : public File {
 public:
  // `directoryToSync`: the folder of a file just created, whose entry the first Sync makes
  // durable; empty for any other.
  PosixFile(std::string path, int fd, Appending appending = Appending::kNo,
            std::string directoryToSync = {})
      : path_(std::move(path)),
        fd_(fd),
        appending_(appending),
        directoryToSync_(std::move(directoryToSync)) {}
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
    return WriteAll(buffer, length, [&](const char* from, std::size_t bytes, std::size_t done) {
      return WriteAtOffset(fd_, from, bytes, static_cast<off_t>(offset + done));
    });
  }

  // O_APPEND puts every write at the end.
  Status Append(const void* buffer, std::size_t length) override {
    if (appending_ == Appending::kNo) return WriteFailure(path_, EBADF);
    return WriteAll(buffer, length, [&](const char* from, std::size_t bytes, std::size_t) {
      return ::write(fd_, from, bytes);
    });
  }

  Status Sync() override {
    if (::fdatasync(fd_) != 0) return SyncFailure(path_, errno);
    if (directoryToSync_.empty()) return Status::Ok();
    const int directory = ::open(directoryToSync_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return SyncFailure(directoryToSync_, errno);
    const int synced = ::fsync(directory) == 0 ? 0 : errno;
    ::close(directory);
    if (synced != 0) return SyncFailure(directoryToSync_, synced);
    directoryToSync_.clear();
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
  // Writes the whole of `buffer` with `write` (bytes from a place, the bytes done before), short
  // writes continued.
  template <typename Write>
  Status WriteAll(const void* buffer, std::size_t length, Write write) {
    std::size_t done = 0;
    while (done < length) {
      const ssize_t n = write(static_cast<const char*>(buffer) + done, length - done, done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return WriteFailure(path_, errno);
      // A write that takes nothing would otherwise be retried forever.
      if (n == 0) return WriteFailure(path_, EIO);
      done += static_cast<std::size_t>(n);
    }
    return Status::Ok();
  }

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
  Appending appending_;
  std::string directoryToSync_;  // empty once its entry is on stable storage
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

// Whether what `status` describes may hold what only its user may change.
PlaceFault JudgeOwnerAndMode(const struct stat& status) {
  if (status.st_uid != ::geteuid()) return PlaceFault::kOtherOwner;
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return PlaceFault::kWritableByOthers;
  return PlaceFault::kNone;
}

// Looks at `path` without following a link, into `status` and `check`: a fault when it is a link
// or not of the kind wanted (a directory, or else a regular file).
Status LookAt(const std::string& path, bool folder, struct stat& status, PlaceCheck* check) {
  if (::lstat(path.c_str(), &status) != 0) return AccessFailure(path, errno);
  *check = PlaceCheck{PlaceFault::kNone, static_cast<std::uint32_t>(status.st_mode & 07777)};
  if (S_ISLNK(status.st_mode)) {
    check->fault = PlaceFault::kLink;
  } else if (folder ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode)) {
    check->fault = folder ? PlaceFault::kNotADirectory : PlaceFault::kNotRegularFile;
  }
  return Status::Ok();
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

  // A log is a regular file: a FIFO named in its place must not keep the reader waiting.
  Status OpenToRead(const std::string& path, std::unique_ptr<File>* file) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return AccessFailure(path, errno);
    *file = std::make_unique<PosixFile>(path, fd);
    return Status::Ok();
  }

  Status Create(const std::string& path, Creation creation, std::unique_ptr<File>* file) override {
    // O_EXCL refuses a name that exists, a link among them, wherever it points.
    const bool newPrivate = creation == Creation::kNewPrivate;
    const int flags =
        O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | (newPrivate ? O_EXCL | O_NOFOLLOW : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, newPrivate ? 0600 : 0666);
    if (fd < 0) return CreateFailure(path, errno);
    *file = std::make_unique<PosixFile>(path, fd, Appending::kYes, DirectoryOf(path));
    return Status::Ok();
  }

  Status OpenPrivate(const std::string& path, PlaceCheck* check,
                     std::unique_ptr<File>* file) override {
    struct stat status {};
    ACE_RETURN_IF_ERROR(LookAt(path, false, status, check));
    if (check->fault != PlaceFault::kNone) return Status::Ok();
    // A link put in its place meanwhile is refused by the open, a FIFO does not block it, and
    // what was opened is judged again.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP) {
      *check = PlaceCheck{PlaceFault::kLink, 0};
      return Status::Ok();
    }
    if (fd < 0) return AccessFailure(path, errno);
    auto opened = std::make_unique<PosixFile>(path, fd, Appending::kYes);
    if (::fstat(fd, &status) != 0) return AccessFailure(path, errno);
    check->mode = status.st_mode & 07777;
    check->fault =
        S_ISREG(status.st_mode) ? JudgeOwnerAndMode(status) : PlaceFault::kNotRegularFile;
    if (check->fault != PlaceFault::kNone) return Status::Ok();
    // Appends are to wait for the disk as any write does.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      return AccessFailure(path, errno);
    }
    *file = std::move(opened);
    return Status::Ok();
  }

  Status MakeDirectory(const std::string& path) override {
    if (::mkdir(path.c_str(), 0700) != 0) return CreateFailure(path, errno);
    return Status::Ok();
  }

  Status CheckPrivateDirectory(const std::string& path, PlaceCheck* check) override {
    struct stat status {};
    ACE_RETURN_IF_ERROR(LookAt(path, true, status, check));
    if (check->fault == PlaceFault::kNone) check->fault = JudgeOwnerAndMode(status);
    return Status::Ok();
  }

  Status IdentityOf(const std::string& path, FileIdentity* identity) override {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return AccessFailure(path, errno);
    *identity = {static_cast<std::uint64_t>(status.st_dev),
                 static_cast<std::uint64_t>(status.st_ino)};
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
      full = JoinPath(current, path);
      std::free(current);
    }
    *absolute = WithoutDotNames(full);
    return Status::Ok();
  }
};

}  // namespace

FileSystem& SystemFileSystem() {
  static PosixFileSystemImpl instance;
  return instance;
}

Status UserStateDirectory(std::string* directory) {
  // A relative $XDG_STATE_HOME is to be ignored, not taken relative to the current directory
  // (which the directory dialog moves).
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') {
    *directory = state;
    return Status::Ok();
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    return MakeError(AE_INVALID_PATH,
                     "weder XDG_STATE_HOME noch HOME nennt ein absolutes Verzeichnis");
  }
  *directory = JoinPath(JoinPath(home, ".local"), "state");
  return Status::Ok();
}

}  // namespace ace
