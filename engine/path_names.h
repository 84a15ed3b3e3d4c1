// path_names.h - how the system spells paths, as text: its separator, roots, a file's directory.
// No system call: the engine's file system (file_system.h) and the program's messages both
// spell paths by these rules (static library path_names).
#ifndef VELLAMOR_ENGINE_PATH_NAMES_H
#define VELLAMOR_ENGINE_PATH_NAMES_H

#include <cstddef>
#include <string>

namespace ace {

// The system's separator: "/" on Linux, "\" on Windows, where "C:\Daten" is the path a user
// reads in messages and the log.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Both separators become the system's; "" stays "" (the caller refuses it). A Windows path in
// the long form ("\\?\D:\...", "\\?\UNC\server\share\...") stays as it is: the system takes it
// as it stands, and only "\" separates there.
std::string NormalizeSeparators(const std::string& utf8Path);
// The length of the root that a normalized path begins with, its separator included: "/"; on
// Windows "C:\", "\\server\share\", "\\?\C:\", "\\?\UNC\server\share\" or "\" (the current
// drive's root). 0 for a relative path ("C:Daten", drive-relative, counts as relative).
std::size_t RootLength(const std::string& path);
// The directory of a normalized file path: "." for a bare name, the root with its separator
// ("/", "C:\", "\\?\D:\") for a file in it.
std::string DirectoryOf(const std::string& path);
// directory and name with one separator between them.
std::string JoinPath(const std::string& directory, const std::string& name);

}  // namespace ace

#endif
