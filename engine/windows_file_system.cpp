// windows_file_system.cpp - the file system on Windows: CreateFileW with UTF-16 names, share modes
// for the share lock, ReadFile/WriteFile at the offsets of their OVERLAPPED, FlushFileBuffers,
// LockFileEx/UnlockFileEx on the byte ranges of lock_table.h, the identity check through the
// volume serial number and file index, and the rights of the files that must be the user's alone
// (windows_file_rights.h).
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "file_system.h"
#include "path_names.h"
#include "utf16.h"
#include "windows_file_rights.h"

namespace ace {
namespace {

// Windows refuses a name of MAX_PATH characters or more unless it is a "\\?\" path, which the
// system takes as it stands: a long path is made absolute and normal first.
constexpr std::size_t kLongPath = MAX_PATH - 20;

// The system's full path of `path`: absolute, "." and ".." resolved; nothing when it cannot
// tell.
std::optional<std::wstring> FullPath(const std::wstring& path) {
  const DWORD room = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  std::wstring full(room, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), room, full.data(), nullptr);
  if (length == 0 || length >= room) return std::nullopt;
  full.resize(length);
  return full;
}

// The engine's UTF-8 names as the system's calls take them: UTF-16 (utf16.h), long ones in the
// long form.
std::wstring Wide(const std::string& utf8) {
  const std::wstring wide = utf16::WideFromUtf8(utf8);
  if (wide.size() < kLongPath || IsLongForm(utf8)) return wide;
  const std::optional<std::wstring> full = FullPath(wide);
  if (!full) return wide;
  return utf16::WideFromUtf8(LongFormOf(utf16::Utf8FromWide(*full)));
}

// The errno that the messages and categories of every layer use for a Windows error code
// (GetLastError), the one mapping there is: a sharing violation is EWOULDBLOCK (the share lock),
// a lock violation EAGAIN (another holder), a full disk ENOSPC; what no caller tells apart is
// EIO.
int ErrnoOfWindowsError(DWORD windowsError) {
  switch (windowsError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_SHARING_VIOLATION:
      return EWOULDBLOCK;
    case ERROR_PIPE_BUSY:
      return EBUSY;
    case ERROR_LOCK_VIOLATION:
    case ERROR_LOCK_FAILED:
      return EAGAIN;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME:
      return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

int LastErrno() { return ErrnoOfWindowsError(::GetLastError()); }

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// What shared opens let others do: read, write, rename and delete.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The largest piece that one ReadFile or WriteFile moves (its length is a DWORD).
constexpr std::size_t kMaxPiece = 1u << 30;

// How a file was opened: to append (Create, OpenPrivate), or at offsets only.
enum class Appending { kNo, kYes };

// WriteFile's offset that means the end of the file, whatever a read moved.
constexpr std::uint64_t kEndOfFile = ~std::uint64_t{0};

class WindowsFile final : public File {
 public:
  WindowsFile(std::string path, HANDLE handle, Appending appending = Appending::kNo)
      : path_(std::move(path)), handle_(handle), appending_(appending) {}
  // Windows drops a closed handle's byte-range locks only "when resources allow"; releasing
  // them first makes the record free for the next holder at once, as on Linux.
  ~WindowsFile() override {
    for (const Range& range : held_) (void)UnlockRange(range.offset, range.length);
    ::CloseHandle(handle_);
  }
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  const std::string& Path() const override { return path_; }

  Status Size(std::uint64_t* size) override {
    LARGE_INTEGER bytes{};
    if (!::GetFileSizeEx(handle_, &bytes)) return ReadFailure(path_, LastErrno());
    *size = static_cast<std::uint64_t>(bytes.QuadPart);
    return Status::Ok();
  }

  Status ReadAt(std::uint64_t offset, void* buffer, std::size_t length,
                std::size_t* bytesRead) override {
    std::size_t done = 0;
    while (done < length) {
      OVERLAPPED at = At(offset + done);
      DWORD n = 0;
      const DWORD piece = static_cast<DWORD>(std::min(length - done, kMaxPiece));
      if (!::ReadFile(handle_, static_cast<char*>(buffer) + done, piece, &n, &at)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) break;
        return ReadFailure(path_, LastErrno());
      }
      if (n == 0) break;
      done += n;
    }
    *bytesRead = done;
    return Status::Ok();
  }

  Status WriteAt(std::uint64_t offset, const void* buffer, std::size_t length) override {
    return WriteAll(buffer, length, [&](std::size_t done) { return At(offset + done); });
  }

  Status Append(const void* buffer, std::size_t length) override {
    if (appending_ == Appending::kNo) return WriteFailure(path_, EBADF);
    return WriteAll(buffer, length, [](std::size_t) { return At(kEndOfFile); });
  }

  // A new file's directory entry is written with the file's own flush on Windows.
  Status Sync() override {
    if (!::FlushFileBuffers(handle_)) return SyncFailure(path_, LastErrno());
    return Status::Ok();
  }

  Status Lock(std::uint64_t offset, std::uint64_t length) override {
    return LockRange(offset, length, LOCKFILE_EXCLUSIVE_LOCK);
  }
  Status LockShared(std::uint64_t offset, std::uint64_t length) override {
    return LockRange(offset, length, 0);
  }

  // Windows has no call that names a lock's holder, only trying the lock; the refusal is then
  // named as one whose holder is not known.
  std::optional<LockRange> HeldLock(std::uint64_t /*offset*/, std::uint64_t /*length*/) override {
    return std::nullopt;
  }

  // Unlocking a range this handle does not hold changes nothing, as with POSIX locks.
  Status Unlock(std::uint64_t offset, std::uint64_t length) override {
    const auto held = std::find(held_.begin(), held_.end(), Range{offset, length});
    if (held == held_.end()) return Status::Ok();
    if (!UnlockRange(offset, length)) return LockFailure(path_, LastErrno(), true);
    held_.erase(held);
    return Status::Ok();
  }

  // A file deleted while open lives on with its delete pending (the name stays until the last
  // handle closes, but cannot be opened); one renamed over has another file index behind the
  // name. A second hard link keeps the old file under another name, so the link count alone
  // says nothing.
  Status CheckIdentity() override {
    FILE_STANDARD_INFO standard{};
    if (!::GetFileInformationByHandleEx(handle_, FileStandardInfo, &standard, sizeof standard)) {
      return ReadFailure(path_, LastErrno());
    }
    if (standard.DeletePending) return FileReplaced(path_);
    BY_HANDLE_FILE_INFORMATION held{};
    if (!::GetFileInformationByHandle(handle_, &held)) return ReadFailure(path_, LastErrno());
    // No access asked for: opening the name to look at it conflicts with no share mode.
    const HANDLE named = ::CreateFileW(Wide(path_).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return FileReplaced(path_);
      return ReadFailure(path_, ErrnoOfWindowsError(error));
    }
    BY_HANDLE_FILE_INFORMATION now{};
    const bool read = ::GetFileInformationByHandle(named, &now);
    const int readErrno = read ? 0 : LastErrno();
    ::CloseHandle(named);
    if (!read) return ReadFailure(path_, readErrno);
    if (now.dwVolumeSerialNumber != held.dwVolumeSerialNumber ||
        now.nFileIndexHigh != held.nFileIndexHigh || now.nFileIndexLow != held.nFileIndexLow) {
      return FileReplaced(path_);
    }
    return Status::Ok();
  }

  Status Identity(FileIdentity* identity) override {
    BY_HANDLE_FILE_INFORMATION held{};
    if (!::GetFileInformationByHandle(handle_, &held)) return ReadFailure(path_, LastErrno());
    *identity = {held.dwVolumeSerialNumber,
                 (std::uint64_t{held.nFileIndexHigh} << 32) | held.nFileIndexLow};
    return Status::Ok();
  }

 private:
  // Writes the whole of `buffer`, each piece where `place` (the bytes done before) says.
  template <typename Place>
  Status WriteAll(const void* buffer, std::size_t length, Place place) {
    std::size_t done = 0;
    while (done < length) {
      OVERLAPPED at = place(done);
      DWORD n = 0;
      const DWORD piece = static_cast<DWORD>(std::min(length - done, kMaxPiece));
      if (!::WriteFile(handle_, static_cast<const char*>(buffer) + done, piece, &n, &at)) {
        return WriteFailure(path_, LastErrno());
      }
      // A write that takes nothing would otherwise be retried forever.
      if (n == 0) return WriteFailure(path_, EIO);
      done += n;
    }
    return Status::Ok();
  }

  struct Range {
    std::uint64_t offset;
    std::uint64_t length;
    bool operator==(const Range&) const = default;
  };

  Status LockRange(std::uint64_t offset, std::uint64_t length, DWORD kind) {
    OVERLAPPED at = At(offset);
    if (!::LockFileEx(handle_, kind | LOCKFILE_FAIL_IMMEDIATELY, 0, static_cast<DWORD>(length),
                      static_cast<DWORD>(length >> 32), &at)) {
      return LockFailure(path_, LastErrno(), false);
    }
    held_.push_back({offset, length});
    return Status::Ok();
  }
  bool UnlockRange(std::uint64_t offset, std::uint64_t length) {
    OVERLAPPED at = At(offset);
    return ::UnlockFileEx(handle_, 0, static_cast<DWORD>(length), static_cast<DWORD>(length >> 32),
                          &at) != 0;
  }

  std::string path_;
  HANDLE handle_;
  Appending appending_;
  std::vector<Range> held_;  // a few: the records a handle holds at once, the run's, the header's
};

// Looks at the attributes of `name` (`path` in messages), before anything is opened: a fault
// when it is a reparse point, or not of the kind wanted (a folder, or else a file).
Status LookAt(const std::string& path, const std::wstring& name, bool folder, PlaceCheck* check) {
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return AccessFailure(path, LastErrno());
  *check = PlaceCheck{};
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    check->fault = PlaceFault::kLink;
  } else if (((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) {
    check->fault = folder ? PlaceFault::kNotADirectory : PlaceFault::kNotRegularFile;
  }
  return Status::Ok();
}

class WindowsFileSystemImpl final : public FileSystem {
 public:
  // The share mode is the share lock: a shared open lets others read, write, rename and delete
  // (as on Linux, where the identity check notices the last two); an exclusive open lets no
  // other open in, and is refused while another one is there.
  Status Open(const std::string& path, Access access, Share share,
              std::unique_ptr<File>* file) override {
    const DWORD rights = GENERIC_READ | (access == Access::kReadWrite ? GENERIC_WRITE : 0);
    const DWORD shareMode = share == Share::kExclusive ? 0 : kShareAll;
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), rights, shareMode, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return OpenFailure(path, access, share, LastErrno());
    *file = std::make_unique<WindowsFile>(path, handle);
    return Status::Ok();
  }

  Status OpenToRead(const std::string& path, std::unique_ptr<File>* file) override {
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return AccessFailure(path, LastErrno());
    *file = std::make_unique<WindowsFile>(path, handle);
    return Status::Ok();
  }

  // CREATE_NEW refuses a name that exists, a link among them, wherever it points. A private
  // file's handle may append only (FILE_APPEND_DATA without FILE_WRITE_DATA).
  Status Create(const std::string& path, Creation creation, std::unique_ptr<File>* file) override {
    const bool newPrivate = creation == Creation::kNewPrivate;
    OwnerOnlyRights rights;
    const HANDLE handle = ::CreateFileW(
        Wide(path).c_str(), GENERIC_READ | (newPrivate ? FILE_APPEND_DATA : GENERIC_WRITE),
        FILE_SHARE_READ, newPrivate ? rights.Attributes() : nullptr,
        newPrivate ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return CreateFailure(path, LastErrno());
    *file = std::make_unique<WindowsFile>(path, handle, Appending::kYes);
    return Status::Ok();
  }

  Status OpenPrivate(const std::string& path, PlaceCheck* check,
                     std::unique_ptr<File>* file) override {
    const std::wstring name = Wide(path);
    ACE_RETURN_IF_ERROR(LookAt(path, name, false, check));
    if (check->fault != PlaceFault::kNone) return Status::Ok();
    // What was opened, without following a reparse point, is judged again. A pipe's open does
    // not wait for its server.
    const HANDLE handle =
        ::CreateFileW(name.c_str(), GENERIC_READ | FILE_APPEND_DATA | READ_CONTROL, kShareAll,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return AccessFailure(path, LastErrno());
    auto opened = std::make_unique<WindowsFile>(path, handle, Appending::kYes);
    BY_HANDLE_FILE_INFORMATION information;
    if (::GetFileType(handle) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      check->fault = PlaceFault::kNotRegularFile;
    } else if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      check->fault = PlaceFault::kLink;
    } else {
      check->fault = JudgeOwnerAndRights(handle, false);
    }
    if (check->fault == PlaceFault::kNone) *file = std::move(opened);
    return Status::Ok();
  }

  Status MakeDirectory(const std::string& path) override {
    if (!::CreateDirectoryW(Wide(path).c_str(), nullptr)) {
      return CreateFailure(path, LastErrno());
    }
    return Status::Ok();
  }

  Status CheckPrivateDirectory(const std::string& path, PlaceCheck* check) override {
    const std::wstring name = Wide(path);
    ACE_RETURN_IF_ERROR(LookAt(path, name, true, check));
    if (check->fault != PlaceFault::kNone) return Status::Ok();
    const HANDLE folder =
        ::CreateFileW(name.c_str(), READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return AccessFailure(path, LastErrno());
    check->fault = JudgeOwnerAndRights(folder, true);
    ::CloseHandle(folder);
    return Status::Ok();
  }

  Status IdentityOf(const std::string& path, FileIdentity* identity) override {
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return AccessFailure(path, LastErrno());
    WindowsFile opened(path, handle);
    return opened.Identity(identity);
  }

  PathKind Kind(const std::string& path) override {
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::kDirectory;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::kOther;
    return PathKind::kRegularFile;
  }

  Status ListDirectory(const std::string& directory, std::vector<std::string>* names) override {
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileW(Wide(JoinPath(directory, "*")).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return ReadFailure(directory, LastErrno());
    names->clear();
    do {
      names->push_back(utf16::Utf8FromWide(entry.cFileName));
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    return Status::Ok();
  }

  Status AbsolutePath(const std::string& path, std::string* absolute) override {
    if (IsLongForm(path)) {
      *absolute = path;
      return Status::Ok();
    }
    const std::optional<std::wstring> full = FullPath(utf16::WideFromUtf8(path));
    if (!full) return ReadFailure(path, LastErrno());
    *absolute = utf16::Utf8FromWide(*full);
    return Status::Ok();
  }
};

}  // namespace

FileSystem& SystemFileSystem() {
  static WindowsFileSystemImpl instance;
  return instance;
}

Status UserStateDirectory(std::string* directory) {
  const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
  if (local == nullptr || *local == L'\0') {
    return MakeError(AE_INVALID_PATH, "LOCALAPPDATA ist nicht gesetzt");
  }
  *directory = utf16::Utf8FromWide(local);
  return Status::Ok();
}

}  // namespace ace
