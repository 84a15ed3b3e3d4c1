// The test-only engine: every file operation passes the fault plan of ace_testing.h first.
#include "fault_injection.h"
#include "file_system.h"
#include "posix_file_system.h"

namespace ace {

FileSystem& EngineFileSystem() {
  static const std::unique_ptr<FileSystem> instance =
      MakeFaultInjectingFileSystem(PosixFileSystem());
  return *instance;
}

}  // namespace ace
