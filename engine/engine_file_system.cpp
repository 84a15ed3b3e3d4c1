// The installed engine reaches the system directly: no fault-injection hook on its path.
#include "file_system.h"

namespace ace {

FileSystem& EngineFileSystem() { return SystemFileSystem(); }

}  // namespace ace
