// windows_file_rights.cpp - the owner and the list of rights of a file that must be its user's
// alone.
#include "windows_file_rights.h"

#include <aclapi.h>

namespace ace {
namespace {

// The security identifiers of the process's user and of the groups it may act as.
class UserIdentity {
 public:
  UserIdentity() {
    HANDLE token = nullptr;
    // On failure all three identifiers stay null, so IsUser and MayOwn say no to everyone.
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user_.resize(size);
    // The call before, without a buffer, only asked for the size. An empty user_ means the user is
    // not known.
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
  // A copy would free the same two identifiers twice.
  UserIdentity(const UserIdentity&) = delete;
  UserIdentity& operator=(const UserIdentity&) = delete;

  PSID User() const {
    // The identifier lies inside user_, so the pointer is good only as long as this object lives.
    return user_.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(user_.data())->User.Sid;
  }
  bool IsUser(PSID sid) const { return User() != nullptr && ::EqualSid(sid, User()); }
  // The owner of what this user created: the user, or the administrators for an administrator.
  bool MayOwn(PSID sid) const {
    // Membership counts only when the group is enabled in the token: an administrator running
    // without elevation does not pass as owner of the administrators' files.
    BOOL member = FALSE;
    return IsUser(sid) || (administrators_ != nullptr && ::EqualSid(sid, administrators_) &&
                           ::CheckTokenMembership(nullptr, administrators_, &member) && member);
  }
  // Whose right to write such a file does no harm: the owner, the system, the administrators.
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
  // Built on the first call and kept until the process ends, so pointers from User() stay valid
  // for callers.
  static const UserIdentity identity;
  return identity;
}

// The rights that change what a file, or a folder, holds.
constexpr ACCESS_MASK kFileWriteRights =
    FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_WRITE | GENERIC_ALL | WRITE_DAC | WRITE_OWNER;
// Deleting an entry counts as writing here, since whoever can remove a file from the folder can
// put another in its place.
constexpr ACCESS_MASK kFolderWriteRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY |
                                           FILE_DELETE_CHILD | GENERIC_WRITE | GENERIC_ALL |
                                           WRITE_DAC | WRITE_OWNER;

}  // namespace

OwnerOnlyRights::OwnerOnlyRights() {
  const PSID user = TheUser().User();
  if (user == nullptr) return;
  // ACCESS_ALLOWED_ACE already includes the first DWORD of the identifier, so this is slightly
  // more than the list needs.
  const DWORD size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(user);
  acl_.resize(size);
  auto* acl = reinterpret_cast<PACL>(acl_.data());
  // The descriptor points to the list in acl_, and attributes_ to the descriptor, so this object
  // must outlive the call that creates the file. SE_DACL_PROTECTED keeps the folder's inheritable
  // entries out.
  if (!::InitializeAcl(acl, size, ACL_REVISION) ||
      !::AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, user) ||
      !::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      !::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
      !::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
    // An empty acl_ is what makes Attributes() return null.
    acl_.clear();
    return;
  }
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = FALSE;
}

// Checks the owner first, then each entry of the list until one fault is found. The owner and the
// list point into descriptor, which is therefore freed only at the end.
PlaceFault JudgeOwnerAndRights(HANDLE handle, bool folder) {
  const ACCESS_MASK writeRights = folder ? kFolderWriteRights : kFileWriteRights;
  PSID owner = nullptr;
  PACL rights = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &rights, nullptr, &descriptor) != ERROR_SUCCESS) {
    // Rights that cannot be read count as a fault, not as permission.
    return PlaceFault::kOtherOwner;
  }
  PlaceFault fault = PlaceFault::kNone;
  if (owner == nullptr || !TheUser().MayOwn(owner)) {
    fault = PlaceFault::kOtherOwner;
  } else if (rights == nullptr) {
    fault = PlaceFault::kWritableByOthers;  // no list of rights: everyone may do anything
  } else {
    for (DWORD i = 0; i < rights->AceCount && fault == PlaceFault::kNone; ++i) {
      void* entry = nullptr;
      if (!::GetAce(rights, i, &entry)) continue;
      const auto* header = static_cast<const ACE_HEADER*>(entry);
      // A deny entry gives nobody a right, and an inherit-only entry applies to what is created
      // inside the folder, not to the folder itself.
      if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) {
        continue;
      }
      const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
      // The identifier starts at SidStart and runs on past the end of the struct.
      const PSID whom = const_cast<DWORD*>(&allowed->SidStart);
      // One write bit is enough: an entry that lets another user only read passes, while the same
      // entry with FILE_APPEND_DATA is a fault.
      if ((allowed->Mask & writeRights) != 0 && !TheUser().Trusted(whom, owner)) {
        fault = PlaceFault::kWritableByOthers;
      }
    }
  }
  ::LocalFree(descriptor);
  return fault;
}

}  // namespace ace
