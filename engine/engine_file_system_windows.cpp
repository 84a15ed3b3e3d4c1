// The installed engine on Windows reaches the system directly: no fault-injection hook on its
// path.
#include "file_system.h"
#include "windows_file_system.h"

namespace ace {

FileSystem& EngineFileSystem() { return WindowsFileSystem(); }

}  // namespace ace
