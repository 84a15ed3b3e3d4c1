// path_names.h - how the system spells paths, as text: its separator, roots, a path absolute or
// not, a file's directory and name, joining them, the long form of Windows, the characters
// Windows refuses in a name. No system call: the one path module of every layer, the engine's
// file system (file_system.h) and the program's messages and logs alike (static library
// path_names).
#ifndef VELLAMOR_ENGINE_PATH_NAMES_H
#define VELLAMOR_ENGINE_PATH_NAMES_H

#include <cstddef>
#include <string>
#include <string_view>

namespace ace {

// The system's separator: "/" on Linux, "\" on Windows, where "C:\Daten" is the path a user
// reads in messages and the log.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Whether `path` is in Windows' long form ("\\?\D:\...", "\\?\UNC\server\share\..."), which
// the system takes as it stands; never on Linux.
bool IsLongForm(std::string_view path);
// Both separators become the system's; "" stays "" (the caller refuses it). A path in the long
// form stays as it is: only "\" separates there.
std::string NormalizeSeparators(const std::string& utf8Path);
// The length of the root that a normalized path begins with, its separator included: "/"; on
// Windows "C:\", "\\server\share\", "\\?\C:\", "\\?\UNC\server\share\" or "\" (the current
// drive's root). 0 for a relative path ("C:Daten", drive-relative, counts as relative).
std::size_t RootLength(const std::string& path);
// Whether `path` as a caller writes it (on Windows with either separator) begins with a root
// (RootLength): "/..." on Linux; "C:\...", "C:/...", "\\server\...", "\\?\..." or "\..." on
// Windows. A path from the root of the current drive, like one naming its drive or server, does
// not depend on the current directory.
bool IsAbsolutePath(std::string_view path);
// The directory of a normalized file path: "." for a bare name, the root with its separator
// ("/", "C:\", "\\?\D:\") for a file in it.
std::string DirectoryOf(const std::string& path);
// The name after the last separator of a normalized path: the path itself when it has none, ""
// when it ends in one.
std::string FileNameOf(const std::string& path);
// `directory` and `name` with one separator between them (none added after a final one).
std::string JoinPath(const std::string& directory, const std::string& name);

#ifdef _WIN32
// An absolute, normalized path in the long form, in which Windows takes names of any length:
// "C:\x" is "\\?\C:\x", "\\server\share\x" is "\\?\UNC\server\share\x"; one in the long form
// already stays as it is.
std::string LongFormOf(const std::string& absolute);
#endif

// Why the system takes no file of this name, for a character in it, as the end of a German
// message: on Windows one of < > " | ? * or a control character, or ":" other than after the
// drive letter ("der Name enthält das Zeichen \"|\", das Windows in Dateinamen nicht zulässt");
// "" when there is none, and always on Linux (which allows every character in a name).
std::string RefusedNameCharacter(std::string_view path);

}  // namespace ace

#endif
