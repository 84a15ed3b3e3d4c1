// run_files_windows.cpp - the run's files on Windows: names in UTF-16, files as handles
// (CreateFileW), the file's identity from its handle. What POSIX says with modes, Windows says with
// security descriptors: a log is created with a protected list of rights that names its owner
// alone; an existing log file or folder is taken only when it is no reparse point (a symbolic link
// or junction), is a file on a disk (no device, no pipe), belongs to the user (or, for a user who
// is an administrator, to the administrators, whose member created it) and lets no one but its
// owner, the system and the administrators write it.
#include <aclapi.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "exceptions.h"
#include "run_files.h"
#include "utf16.h"

namespace {

int ErrnoOf(DWORD windowsError) {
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
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PIPE_BUSY:
      return EBUSY;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_INVALID_NAME:
      return EINVAL;
    default:
      return EIO;
  }
}

int LastErrno() { return ErrnoOf(::GetLastError()); }

int SizeOfHandle(HANDLE file, std::uint64_t* size) {
  LARGE_INTEGER bytes;
  if (!::GetFileSizeEx(file, &bytes)) return LastErrno();
  *size = static_cast<std::uint64_t>(bytes.QuadPart);
  return 0;
}

int ReadAtHandle(HANDLE file, std::uint64_t offset, char* buffer, std::size_t length,
                 std::size_t* got) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(length, 1u << 30));
  if (!::ReadFile(file, buffer, wanted, &read, &at)) {
    if (::GetLastError() != ERROR_HANDLE_EOF) return LastErrno();
    read = 0;
  }
  *got = read;
  return 0;
}

class WindowsLogFile : public LogFile {
 public:
  explicit WindowsLogFile(HANDLE file) : file_(file) {}
  ~WindowsLogFile() override { ::CloseHandle(file_); }
  WindowsLogFile(const WindowsLogFile&) = delete;
  WindowsLogFile& operator=(const WindowsLogFile&) = delete;

  int Size(std::uint64_t* size) override { return SizeOfHandle(file_, size); }
  int ReadAt(std::uint64_t offset, char* buffer, std::size_t length, std::size_t* got) override {
    return ReadAtHandle(file_, offset, buffer, length, got);
  }

  // The handle may append only (FILE_APPEND_DATA without FILE_WRITE_DATA): each write goes to
  // the end, whatever a read moved.
  int Append(std::string_view bytes) override {
    while (!bytes.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      DWORD written = 0;
      if (!::WriteFile(file_, bytes.data(), chunk, &written, nullptr)) return LastErrno();
      if (written == 0) return ENOSPC;
      bytes.remove_prefix(written);
    }
    return 0;
  }

  // A new file's directory entry is written with the file's own flush on Windows.
  int Sync() override { return ::FlushFileBuffers(file_) ? 0 : LastErrno(); }

 private:
  const HANDLE file_;
};

// The security identifiers of the process's user and of the groups it may act as.
class UserIdentity {
 public:
  UserIdentity() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user_.resize(size);
    if (size == 0 || !::GetTokenInformation(token, TokenUser, user_.data(), size, &size)) {
      user_.clear();
    }
    ::CloseHandle(token);
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    ::AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system_);
    ::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                               0, 0, 0, 0, &administrators_);
  }
  ~UserIdentity() {
    if (system_ != nullptr) ::FreeSid(system_);
    if (administrators_ != nullptr) ::FreeSid(administrators_);
  }
  UserIdentity(const UserIdentity&) = delete;
  UserIdentity& operator=(const UserIdentity&) = delete;

  PSID User() const {
    return user_.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(user_.data())->User.Sid;
  }
  bool IsUser(PSID sid) const { return User() != nullptr && ::EqualSid(sid, User()); }
  // The owner of what this user created: the user, or the administrators for an administrator.
  bool MayOwn(PSID sid) const {
    BOOL member = FALSE;
    return IsUser(sid) || (administrators_ != nullptr && ::EqualSid(sid, administrators_) &&
                           ::CheckTokenMembership(nullptr, administrators_, &member) && member);
  }
  // Whose right to write a log does no harm: the owner, the system, the administrators.
  bool Trusted(PSID sid, PSID owner) const {
    return ::EqualSid(sid, owner) || IsUser(sid) ||
           (system_ != nullptr && ::EqualSid(sid, system_)) ||
           (administrators_ != nullptr && ::EqualSid(sid, administrators_));
  }

 private:
  std::vector<char> user_;
  PSID system_ = nullptr;
  PSID administrators_ = nullptr;
};

const UserIdentity& TheUser() {
  static const UserIdentity identity;
  return identity;
}

// Whether the open `handle` (of a file or a folder) may hold the user's logs; `writeRights`
// are the rights that change what it holds.
LogPlaceRefusal JudgeOwnerAndRights(HANDLE handle, ACCESS_MASK writeRights) {
  PSID owner = nullptr;
  PACL rights = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &rights, nullptr, &descriptor) != ERROR_SUCCESS) {
    return LogPlaceRefusal::kOtherOwner;
  }
  LogPlaceRefusal refusal = LogPlaceRefusal::kNone;
  if (owner == nullptr || !TheUser().MayOwn(owner)) {
    refusal = LogPlaceRefusal::kOtherOwner;
  } else if (rights == nullptr) {
    refusal = LogPlaceRefusal::kWritableByOthers;  // no list of rights: everyone may do anything
  } else {
    for (DWORD i = 0; i < rights->AceCount && refusal == LogPlaceRefusal::kNone; ++i) {
      void* entry = nullptr;
      if (!::GetAce(rights, i, &entry)) continue;
      const auto* header = static_cast<const ACE_HEADER*>(entry);
      if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) {
        continue;
      }
      const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
      const PSID whom = const_cast<DWORD*>(&allowed->SidStart);
      if ((allowed->Mask & writeRights) != 0 && !TheUser().Trusted(whom, owner)) {
        refusal = LogPlaceRefusal::kWritableByOthers;
      }
    }
  }
  ::LocalFree(descriptor);
  return refusal;
}

constexpr ACCESS_MASK kFileWriteRights =
    FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_WRITE | GENERIC_ALL | WRITE_DAC | WRITE_OWNER;
constexpr ACCESS_MASK kFolderWriteRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY |
                                           FILE_DELETE_CHILD | GENERIC_WRITE | GENERIC_ALL |
                                           WRITE_DAC | WRITE_OWNER;

// The rights of a new log: its owner's alone, none inherited from the folder (a shared folder
// on a server may let everyone read).
class OwnerOnlyRights {
 public:
  OwnerOnlyRights() {
    const PSID user = TheUser().User();
    if (user == nullptr) return;
    const DWORD size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(user);
    acl_.resize(size);
    auto* acl = reinterpret_cast<PACL>(acl_.data());
    if (!::InitializeAcl(acl, size, ACL_REVISION) ||
        !::AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, user) ||
        !::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
        !::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
      acl_.clear();
      return;
    }
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
  }
  OwnerOnlyRights(const OwnerOnlyRights&) = delete;
  OwnerOnlyRights& operator=(const OwnerOnlyRights&) = delete;

  // Null when they could not be made: the file then gets the folder's.
  SECURITY_ATTRIBUTES* Attributes() { return acl_.empty() ? nullptr : &attributes_; }

 private:
  std::vector<char> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Looks at the attributes of `name`, before anything is opened: refused when it is a reparse
// point, or not of the kind wanted (a file, or a folder).
LogPlace LookAt(const std::wstring& name, bool folder) {
  LogPlace place;
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    place.error = LastErrno();
  } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    place.refusal = LogPlaceRefusal::kLink;
  } else if (((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) {
    place.refusal = folder ? LogPlaceRefusal::kNotADirectory : LogPlaceRefusal::kNotRegularFile;
  }
  return place;
}

class WindowsLogFiles : public LogFiles {
 public:
  std::unique_ptr<LogFile> Create(const std::string& path, int* error) override {
    OwnerOnlyRights rights;
    // CREATE_NEW refuses a name that exists, a link among them, wherever it points.
    const HANDLE file = ::CreateFileW(
        utf16::WideFromUtf8(path).c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ,
        rights.Attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      *error = LastErrno();
      return nullptr;
    }
    return std::make_unique<WindowsLogFile>(file);
  }

  LogPlace OpenExisting(const std::string& path) override {
    const std::wstring name = utf16::WideFromUtf8(path);
    // Looked at first, so that a link or a folder is not even opened for writing.
    LogPlace place = LookAt(name, false);
    if (place.error != 0 || place.refusal != LogPlaceRefusal::kNone) return place;
    // The name may have come to name something else since: what was opened, without following
    // a reparse point, is judged again. A pipe's open does not wait for its server.
    const HANDLE file =
        ::CreateFileW(name.c_str(), GENERIC_READ | FILE_APPEND_DATA | READ_CONTROL, kShareAll,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      place.error = LastErrno();
      return place;
    }
    auto opened = std::make_unique<WindowsLogFile>(file);
    BY_HANDLE_FILE_INFORMATION information;
    if (::GetFileType(file) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      place.refusal = LogPlaceRefusal::kNotRegularFile;
      return place;
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      place.refusal = LogPlaceRefusal::kLink;
      return place;
    }
    place.refusal = JudgeOwnerAndRights(file, kFileWriteRights);
    if (place.refusal == LogPlaceRefusal::kNone) place.file = std::move(opened);
    return place;
  }

  // The folder inherits the user's profile's rights (%LOCALAPPDATA% is the user's alone).
  int MakeDirectory(const std::string& path) override {
    return ::_wmkdir(utf16::WideFromUtf8(path).c_str()) == 0 ? 0 : errno;
  }

  LogPlace LookAtDirectory(const std::string& path) override {
    const std::wstring name = utf16::WideFromUtf8(path);
    LogPlace place = LookAt(name, true);
    if (place.error != 0 || place.refusal != LogPlaceRefusal::kNone) return place;
    const HANDLE folder =
        ::CreateFileW(name.c_str(), READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
      place.error = LastErrno();
      return place;
    }
    place.refusal = JudgeOwnerAndRights(folder, kFolderWriteRights);
    ::CloseHandle(folder);
    return place;
  }
};

class WindowsReadableFile : public ReadableFile {
 public:
  explicit WindowsReadableFile(HANDLE file) : file_(file) {}
  ~WindowsReadableFile() override { ::CloseHandle(file_); }
  WindowsReadableFile(const WindowsReadableFile&) = delete;
  WindowsReadableFile& operator=(const WindowsReadableFile&) = delete;

  int Size(std::uint64_t* size) override { return SizeOfHandle(file_, size); }
  int ReadAt(std::uint64_t offset, char* buffer, std::size_t length, std::size_t* got) override {
    return ReadAtHandle(file_, offset, buffer, length, got);
  }

 private:
  const HANDLE file_;
};

HANDLE OpenHandle(const std::string& path, DWORD access, int* error) {
  const HANDLE file = ::CreateFileW(utf16::WideFromUtf8(path).c_str(), access, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) *error = LastErrno();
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

std::string DefaultLogDirectory() {
  const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
  if (local == nullptr || *local == L'\0') {
    throw Exception("Das Protokoll kann nicht angelegt werden: LOCALAPPDATA ist nicht gesetzt");
  }
  return utf16::Utf8FromWide(local) + "\\vellamor";
}

std::string RefusedNameCharacter(std::string_view path) {
  // The long form's own "?" and the drive's ":" belong to the path, not to a name.
  const std::size_t start = path.starts_with(R"(\\?\)") ? 4 : 0;
  for (std::size_t at = start; at < path.size(); ++at) {
    const char c = path[at];
    const bool control = static_cast<unsigned char>(c) < 0x20;
    if (!control && std::string_view(R"(<>"|?*:)").find(c) == std::string_view::npos) continue;
    if (c == ':' && at == start + 1) continue;
    constexpr char kHex[] = "0123456789ABCDEF";
    const std::string shown = control ? std::string("U+00") + kHex[c >> 4] + kHex[c & 15]
                                      : "\"" + std::string(1, c) + "\"";
    return "der Name enthält das Zeichen " + shown + ", das Windows in Dateinamen nicht zulässt";
  }
  return "";
}

// A path from the root of the current drive ("\\Daten\\..."), like one naming its drive or
// server, does not depend on the current directory.
bool IsAbsolutePath(std::string_view path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 3 && path[1] == ':' && separator(path[2])) return true;
  return !path.empty() && separator(path[0]);
}
