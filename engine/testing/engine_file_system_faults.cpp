// The test-only engine: every file operation passes the fault plan of ace_testing.h first.
#include "fault_injection.h"
#include "file_system.h"
#ifdef _WIN32
#include "windows_file_system.h"
#else
#include "posix_file_system.h"
#endif

namespace ace {

FileSystem& EngineFileSystem() {
#ifdef _WIN32
  static const std::unique_ptr<FileSystem> instance =
      MakeFaultInjectingFileSystem(WindowsFileSystem());
#else
  static const std::unique_ptr<FileSystem> instance =
      MakeFaultInjectingFileSystem(PosixFileSystem());
#endif
  return *instance;
}

}  // namespace ace
