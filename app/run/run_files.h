// run_files.h - the run's and the undo's one door to the system's files, with one implementation
// per system (run_files_posix.cpp, run_files_windows.cpp): the log written (behind an interface,
// so that a test can stand in for the system: a full disk, the order of writes) and read, the
// identity of a table file, and how the system spells paths. Paths are UTF-8 (on Windows turned
// into UTF-16 here).
#ifndef VELLAMOR_APP_RUN_RUN_FILES_H
#define VELLAMOR_APP_RUN_RUN_FILES_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A log file open for appending. Every call returns 0 or the system's errno.
class LogFile {
 public:
  virtual ~LogFile() = default;
  // Writes the whole of `bytes` at the end of the file, short writes continued.
  virtual int Append(std::string_view bytes) = 0;
  // Puts what was appended on stable storage; for a file this process created, its directory
  // entry too (once), so that the file is found after a power cut.
  virtual int Sync() = 0;
};

class LogFiles {
 public:
  virtual ~LogFiles() = default;
  // Opens `path` (UTF-8) for appending: a new file, readable by its owner only, that must not
  // exist yet (EEXIST when it does) when `create`; else an existing file. Nothing and the errno
  // in *error when it cannot.
  virtual std::unique_ptr<LogFile> Open(const std::string& path, bool create, int* error) = 0;
  // Creates the directory `path`, readable by its owner only; 0, EEXIST when it exists, or the
  // errno.
  virtual int MakeDirectory(const std::string& path) = 0;
};

// The system's files.
LogFiles& SystemLogFiles();

// A file read at offsets (a log, as the undo reads it). Every call returns 0 or the errno.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  virtual int Size(std::uint64_t* size) = 0;
  // Up to `length` bytes at `offset` into `buffer`; *got is 0 at the end of the file.
  virtual int ReadAt(std::uint64_t offset, char* buffer, std::size_t length, std::size_t* got) = 0;
};
// Nothing and the errno in *error when `path` cannot be opened for reading.
std::unique_ptr<ReadableFile> OpenForReading(const std::string& path, int* error);

// Which file a path names, whatever its spelling (symbolic links followed): device and inode, on
// Windows the volume's serial number and the file's index.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};
// 0, or the errno when the path names no file that can be looked at.
int IdentityOf(const std::string& path, FileIdentity* identity);

// True when `path` names a file that holds at least one byte.
bool IsNonEmptyFile(const std::string& path);

// Where logs go when no file is named: $XDG_STATE_HOME/vellamor (only when absolute, as XDG
// says), else ~/.local/state/vellamor; %LOCALAPPDATA%\vellamor on Windows. Raises an Exception
// when the environment names no such place.
std::string DefaultLogDirectory();

// The system's separator between a directory and a name.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Why the system takes no file of this name, for a character in it, as the end of a German
// message: on Windows one of < > " | ? * or a control character, or ":" other than after the
// drive letter ("der Name enthält das Zeichen \"|\", das Windows in Dateinamen nicht zulässt");
// "" when there is none, and always on Linux (which allows every character in a name).
std::string RefusedNameCharacter(std::string_view path);

// "/..." on Linux; "C:\...", "C:/...", "\\server\..." or "\..." (the current drive's root) on
// Windows.
bool IsAbsolutePath(std::string_view path);

#endif
