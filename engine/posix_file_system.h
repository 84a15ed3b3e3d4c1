// posix_file_system.h - FileSystem on Linux: pread/pwrite, fdatasync, open-file-description
// record locks (F_OFD_SETLK) and flock for the share lock.
#ifndef VELLAMOR_ENGINE_POSIX_FILE_SYSTEM_H
#define VELLAMOR_ENGINE_POSIX_FILE_SYSTEM_H

#include "file_system.h"

namespace ace {

FileSystem& PosixFileSystem();

}  // namespace ace

#endif
