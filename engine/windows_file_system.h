// windows_file_system.h - FileSystem on Windows: CreateFileW with UTF-16 names, share modes for
// the share lock, ReadFile/WriteFile at the offsets of their OVERLAPPED, FlushFileBuffers,
// LockFileEx/UnlockFileEx on the byte ranges of lock_table.h, and the identity check through the
// volume serial number and file index.
#ifndef VELLAMOR_ENGINE_WINDOWS_FILE_SYSTEM_H
#define VELLAMOR_ENGINE_WINDOWS_FILE_SYSTEM_H

#include "file_system.h"

namespace ace {

FileSystem& WindowsFileSystem();

}  // namespace ace

#endif
