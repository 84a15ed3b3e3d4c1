// The fuzz build's engine file system: every file in memory (the production library's is the
// POSIX one, the tests' the fault-injecting wrapper around it).
#include "memory_file_system.h"

namespace ace {

FileSystem& EngineFileSystem() { return FuzzFileSystem(); }

}  // namespace ace
