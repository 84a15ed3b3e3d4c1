// connection.h - a local connection: a checked directory, kept absolute, within which its tables
// are opened by name. The connection keeps track of its tables, so that disconnecting closes them.
#ifndef VELLAMOR_ENGINE_CONNECTION_H
#define VELLAMOR_ENGINE_CONNECTION_H

#include <string>

#include "engine_error.h"
#include "file_system.h"

namespace ace {

// Checks utf8Path as the caller passed it: AE_DICTIONARY_UNSUPPORTED for a ".ADD" path (in any
// letter case), AE_INVALID_PATH when it names no existing directory. *directory: the directory,
// normalized and absolute (FileSystem::AbsolutePath), so that its tables are found there
// whatever the current directory is later (the program's directory dialog moves it).
Status CheckConnectPath(FileSystem& fs, const std::string& utf8Path, std::string* directory);

// The path of the table `utf8TableName` (UTF-8, "\" or "/" between names) within the
// connection's `directory`: a name, or a relative path, is taken within the directory; an
// absolute path stands as it is.
std::string TablePathIn(const std::string& directory, const std::string& utf8TableName);

}  // namespace ace

#endif
