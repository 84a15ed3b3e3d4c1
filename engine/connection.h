// connection.h - a local connection: a checked directory path, nothing more. Tables are opened
// by their full path; the connection only tracks them so that disconnecting closes them.
#ifndef VELLAMOR_ENGINE_CONNECTION_H
#define VELLAMOR_ENGINE_CONNECTION_H

#include <string>

#include "engine_error.h"
#include "file_system.h"

namespace ace {

// utf8Path as the caller passed it. AE_DICTIONARY_UNSUPPORTED for a ".ADD" path (any case),
// AE_INVALID_PATH when it names no existing directory.
Status CheckConnectPath(FileSystem& fs, const std::string& utf8Path);

}  // namespace ace

#endif
