// windows_file_rights.h - who may change a file or folder on Windows, for the files that must be
// their user's alone (a log): the rights of a new one, which name its owner alone, and the
// judgement of an existing one by its owner and its list of rights. What POSIX says with modes
// (posix_file_system.cpp), Windows says with security descriptors. For windows_file_system.cpp
// alone.
#ifndef VELLAMOR_ENGINE_WINDOWS_FILE_RIGHTS_H
#define VELLAMOR_ENGINE_WINDOWS_FILE_RIGHTS_H

#include <windows.h>

#include <vector>

#include "file_system.h"

namespace ace {

// The rights of a new private file: its owner's alone, none inherited from the folder (a shared
// folder on a server may let everyone read).
class OwnerOnlyRights {
 public:
  OwnerOnlyRights();
  OwnerOnlyRights(const OwnerOnlyRights&) = delete;
  OwnerOnlyRights& operator=(const OwnerOnlyRights&) = delete;

  // Null when they could not be made: the file then gets the folder's.
  SECURITY_ATTRIBUTES* Attributes() { return acl_.empty() ? nullptr : &attributes_; }

 private:
  std::vector<char> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

// Whether the open `handle` (of a file, or of a folder) may hold what only its user may change:
// it belongs to the user (or, for a user who is an administrator, to the administrators, whose
// member created it) and lets no one but its owner, the system and the administrators write it.
PlaceFault JudgeOwnerAndRights(HANDLE handle, bool folder);

}  // namespace ace

#endif
