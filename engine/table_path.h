// table_path.h - turns the table path that a caller passes (UTF-8, with "\" or "/" as
// separators and the extension optional) into the file on disk: absolute, in the system's
// spelling (path_names.h).
#ifndef VELLAMOR_ENGINE_TABLE_PATH_H
#define VELLAMOR_ENGINE_TABLE_PATH_H

#include <string>

#include "engine_error.h"
#include "file_system.h"
#include "path_names.h"

namespace ace {

// The file to open, absolute (FileSystem::AbsolutePath: later calls do not depend on the
// current directory, which the program's directory dialog moves): ".dbf" added when the name
// has no extension; when no file has the exact name, one in the same directory whose name
// matches without regard to letter case (tables copied from Windows are often VELLAMOR.DBF).
// AE_FILE_NOT_FOUND names the path that was looked for.
Status ResolveTableFile(FileSystem& fs, const std::string& utf8TablePath, std::string* file);

}  // namespace ace

#endif
