// table_path.h - turns the table path that a caller passes (ANSI, with "\" or "/" as
// separators and the extension optional) into the file on disk (UTF-8).
#ifndef VELLAMOR_ENGINE_TABLE_PATH_H
#define VELLAMOR_ENGINE_TABLE_PATH_H

#include <string>

#include "engine_error.h"
#include "file_system.h"

namespace ace {

// The system's separator: "/" on Linux, "\" on Windows, where "C:\Daten" is the path a user
// reads in messages and the log.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Both separators become the system's; "" stays "" (the caller refuses it).
std::string NormalizeSeparators(const std::string& utf8Path);
// The directory of a normalized file path: "." for a bare name, the root with its separator
// ("/", "C:\") for a file in it.
std::string DirectoryOf(const std::string& path);
// directory and name with one separator between them.
std::string JoinPath(const std::string& directory, const std::string& name);

// The file to open: ".dbf" added when the name has no extension; when no file has the exact name,
// one in the same directory whose name matches without regard to letter case (tables copied from
// Windows are often VELLAMOR.DBF). AE_FILE_NOT_FOUND names the path that was looked for.
Status ResolveTableFile(FileSystem& fs, const std::string& utf8TablePath, std::string* file);

}  // namespace ace

#endif
