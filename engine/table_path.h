// table_path.h - turns the table path that a caller passes (ANSI, with "\" or "/" as
// separators and the extension optional) into the file on disk (UTF-8).
#ifndef VELLAMOR_ENGINE_TABLE_PATH_H
#define VELLAMOR_ENGINE_TABLE_PATH_H

#include <string>

#include "engine_error.h"
#include "file_system.h"

namespace ace {

// Both separators become "/"; "" stays "" (the caller refuses it).
std::string NormalizeSeparators(const std::string& utf8Path);

// The file to open: ".dbf" added when the name has no extension; when no file has the exact name,
// one in the same directory whose name matches without regard to letter case (tables copied from
// Windows are often VELLAMOR.DBF). AE_FILE_NOT_FOUND names the path that was looked for.
Status ResolveTableFile(FileSystem& fs, const std::string& utf8TablePath, std::string* file);

}  // namespace ace

#endif
