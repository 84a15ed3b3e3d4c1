// connection.h - a local connection, which is no more than a checked directory path. Tables are
// opened by their full path; the connection only keeps track of them, so that disconnecting
// closes them.
#ifndef VELLAMOR_ENGINE_CONNECTION_H
#define VELLAMOR_ENGINE_CONNECTION_H

#include <string>

#include "engine_error.h"
#include "file_system.h"

namespace ace {

// Checks utf8Path as the caller passed it: AE_DICTIONARY_UNSUPPORTED for a ".ADD" path (in any
// letter case), AE_INVALID_PATH when it names no existing directory.
Status CheckConnectPath(FileSystem& fs, const std::string& utf8Path);

}  // namespace ace

#endif
