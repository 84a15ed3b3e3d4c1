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

// A log file open for appending, and for reading what it holds already. Every call returns 0 or
// the system's errno.
class LogFile : public ReadableFile {
 public:
  // Writes the whole of `bytes` at the end of the file, short writes continued.
  virtual int Append(std::string_view bytes) = 0;
  // Puts what was appended on stable storage; for a file this process created, its directory
  // entry too (once), so that the file is found after a power cut.
  virtual int Sync() = 0;
};

// Why an existing file or folder is not one the user's logs may be kept in: someone else could
// then change a log, and the undo would write what it says.
enum class LogPlaceRefusal {
  kNone,
  kLink,              // a symbolic link (on Windows any reparse point)
  kNotRegularFile,    // a log file that is a folder, a device, a FIFO or a pipe
  kNotADirectory,     // a log folder that is none
  kOtherOwner,        // not the user's
  kWritableByOthers,  // writable by its group or by anyone (on Windows: a user but its owner, the
                      // system and the administrators may write it)
};

// What looking at an existing file or folder found.
struct LogPlace {
  int error = 0;  // the errno when it could not be looked at (ENOENT: it does not exist)
  LogPlaceRefusal refusal = LogPlaceRefusal::kNone;
  std::uint32_t mode = 0;         // its permission bits, for the message (POSIX)
  std::unique_ptr<LogFile> file;  // OpenExisting: the file, when neither error nor refusal
};

class LogFiles {
 public:
  virtual ~LogFiles() = default;
  // Creates the file `path` (UTF-8), readable and writable by its owner only; it must not exist
  // yet, not even as a link (EEXIST). Nothing and the errno in *error when it cannot.
  virtual std::unique_ptr<LogFile> Create(const std::string& path, int* error) = 0;
  // Opens the existing file `path` for appending, without following a link and without
  // blocking (a FIFO, a device): taken only when it is a regular file of the user's, writable by
  // nobody else.
  virtual LogPlace OpenExisting(const std::string& path) = 0;
  // Creates the directory `path`, readable by its owner only; 0, EEXIST when it exists, or the
  // errno.
  virtual int MakeDirectory(const std::string& path) = 0;
  // Looks at the existing directory `path` without following a link: fit for logs when it is a
  // directory of the user's, writable by nobody else.
  virtual LogPlace LookAtDirectory(const std::string& path) = 0;
};

// The system's files.
LogFiles& SystemLogFiles();

// Which file a path names, whatever its spelling (symbolic links followed): device and inode, on
// Windows the volume's serial number and the file's index.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};
// 0, or the errno when the path names no file that can be looked at.
int IdentityOf(const std::string& path, FileIdentity* identity);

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
