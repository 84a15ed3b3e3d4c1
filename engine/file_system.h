// file_system.h - the one door through which every layer reaches the operating system's files:
// the engine's tables and indexes, the run's log (created, appended to, synced with its folder,
// checked to be the user's alone, read), a file's identity, the folder of the user's state.
//
// Every read and write carries its offset, or appends; locks are exclusive byte ranges that
// belong to the open file (two opens in one process conflict like two programs); most are
// exclusive, readers of an index share theirs. Failures are Status values: AE_LOCK_FAILED for a
// range another holder has (contention, not an I/O error), AE_IO_ERROR / AE_DISK_FULL with the
// errno for a refused system call (SystemErrno).
//
// Paths are UTF-8, as the caller of the C API spells them (ace.h), and each implementation hands
// them to its system in the system's own form: the POSIX one as they are (a name on Linux is
// bytes), the Windows one as UTF-16 (utf16.h), here and nowhere else. Names that ListDirectory
// gives come back in the same form. How a path is spelled as text is path_names.h.
//
// The engine's library links this door statically (library file_system), and the program links
// it too, for its log: the engine exports ace.h alone, and the program's log stays out of the
// table engine's API.
#ifndef VELLAMOR_ENGINE_FILE_SYSTEM_H
#define VELLAMOR_ENGINE_FILE_SYSTEM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine_error.h"
#include "lock_table.h"

namespace ace {

// Which file an open file is, whatever name it was opened by: on Linux the device and inode, on
// Windows the volume serial number and file index. Two names of one file (a hard or symbolic
// link) give the same.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

class File {
 public:
  virtual ~File() = default;
  virtual const std::string& Path() const = 0;
  virtual Status Size(std::uint64_t* size) = 0;
  // Reads up to length bytes; *bytesRead < length only at the end of the file.
  virtual Status ReadAt(std::uint64_t offset, void* buffer, std::size_t length,
                        std::size_t* bytesRead) = 0;
  // Writes all length bytes or fails.
  virtual Status WriteAt(std::uint64_t offset, const void* buffer, std::size_t length) = 0;
  // Writes all length bytes at the end of the file, whatever a read did meanwhile, or fails; for
  // a file that Create or OpenPrivate opened (EBADF for the others).
  virtual Status Append(const void* buffer, std::size_t length) = 0;
  // Puts what was written on stable storage; for a file that Create made, its directory entry
  // too (once), so that the file is found after a power cut.
  virtual Status Sync() = 0;
  // Asks the system to begin writing what was written so far to the disk, without waiting for
  // it; a hint that cannot fail (Sync reports what went wrong). Nothing where there is no disk.
  virtual void StartWriteBack() {}
  // Exclusive, non-blocking lock of [offset, offset + length).
  virtual Status Lock(std::uint64_t offset, std::uint64_t length) = 0;
  // Shared, non-blocking lock of the range: shared locks of several holders coexist, an exclusive
  // one excludes them (the readers' lock of an index). A range this file holds exclusively
  // becomes shared.
  virtual Status LockShared(std::uint64_t offset, std::uint64_t length) = 0;
  virtual Status Unlock(std::uint64_t offset, std::uint64_t length) = 0;
  // After a refused Lock, to name its holder: one lock that another holder has over [offset,
  // offset + length), as the system reports it (length 0: to the end of the file); nothing when
  // the range is free by now or the system cannot tell.
  virtual std::optional<LockRange> HeldLock(std::uint64_t offset, std::uint64_t length) = 0;
  // Whether Path() still names this open file (symlinks followed, as the open did): Ok, or
  // AE_TABLE_CHANGED (FileReplaced) when another file or none is there now. A file replaced by
  // rename or deleted lives on unlinked (or under another name) while it is open, and what is
  // written to it is lost for everyone who opens the path.
  virtual Status CheckIdentity() = 0;
  virtual Status Identity(FileIdentity* identity) = 0;
};

enum class Access { kReadOnly, kReadWrite };
// The whole-file share lock that every open holds: shared opens coexist, an exclusive open
// excludes every other open.
enum class Share { kShared, kExclusive };
enum class PathKind { kMissing, kDirectory, kRegularFile, kOther };

// How Create treats a name that exists, and whom the new file lets in.
enum class Creation {
  // The name must be new, not even a link (EEXIST otherwise, wherever a link points); the file
  // is readable and writable by its owner alone (0600; on Windows a protected list of rights
  // that names the owner alone): a file that only its user may change, as a log is.
  kNewPrivate,
  // A file of the name is emptied, or a new one made with the system's default rights.
  kReplacing,
};

// Why an existing file or folder is not its user's alone: someone else could then change what it
// holds (a log, whose word the undo writes to shared tables).
enum class PlaceFault {
  kNone,
  kLink,              // a symbolic link (on Windows any reparse point)
  kNotRegularFile,    // a file that is a folder, a device, a FIFO or a pipe
  kNotADirectory,     // a folder that is none
  kOtherOwner,        // not the user's
  kWritableByOthers,  // writable by its group or by anyone (on Windows: a user but its owner, the
                      // system and the administrators may write it)
};

struct PlaceCheck {
  PlaceFault fault = PlaceFault::kNone;
  std::uint32_t mode = 0;  // its permission bits, for the message (POSIX)
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file and takes its share lock. It fails with AE_FILE_NOT_FOUND, or with
  // AE_CANNOT_OPEN when rights are missing, another open holds the file exclusively, or an
  // exclusive open finds it shared elsewhere.
  virtual Status Open(const std::string& path, Access access, Share share,
                      std::unique_ptr<File>* file) = 0;
  // Opens an existing file to read it as it stands: no share lock, and without waiting where a
  // FIFO or a device is named (a log named by the user).
  virtual Status OpenToRead(const std::string& path, std::unique_ptr<File>* file) = 0;
  // Creates the file `path` as `creation` says, open to append and to read.
  virtual Status Create(const std::string& path, Creation creation,
                        std::unique_ptr<File>* file) = 0;
  // Opens the existing file `path` to append and to read, without following a link and without
  // waiting for a FIFO or a device; *check says whether it is a regular file of the user's that
  // nobody else may write, and *file is set only when it is. Looked at before it is opened, so
  // that a FIFO or a device is not even opened, and judged again once open (the name may have
  // come to name something else).
  virtual Status OpenPrivate(const std::string& path, PlaceCheck* check,
                             std::unique_ptr<File>* file) = 0;
  // Creates the directory `path`, readable by its owner alone (0700; on Windows with the rights
  // that the folder above passes on, in the user's profile the user's alone); EEXIST when the
  // name exists.
  virtual Status MakeDirectory(const std::string& path) = 0;
  // Looks at the existing directory `path` without following a link: *check says whether it is a
  // directory of the user's that nobody else may write.
  virtual Status CheckPrivateDirectory(const std::string& path, PlaceCheck* check) = 0;
  // Which file `path` names (symbolic links followed), without opening it for anything.
  virtual Status IdentityOf(const std::string& path, FileIdentity* identity) = 0;
  virtual PathKind Kind(const std::string& path) = 0;
  virtual Status ListDirectory(const std::string& directory, std::vector<std::string>* names) = 0;
  // `path` (normalized, path_names.h) made absolute against the current directory, as the
  // system reads it: on Linux the current directory in front of a relative path, "." names and
  // repeated "/" dropped (".." stays: behind a symbolic link it is not the parent in the
  // name); on Windows the system's own full path (GetFullPathNameW: "." and ".." resolved,
  // the drive's current directory for "C:Daten"), a long-form path as it stands. A separator
  // at the end stays. AE_IO_ERROR when the current directory cannot be read.
  virtual Status AbsolutePath(const std::string& path, std::string* absolute) = 0;
};

// How a refused system call reads; shared by the real file systems and the fault injection.
Error OpenFailure(const std::string& path, Access access, Share share, int sysErrno);
Error ReadFailure(const std::string& path, int sysErrno);
Error WriteFailure(const std::string& path, int sysErrno);
Error SyncFailure(const std::string& path, int sysErrno);
// Creating a file or a directory (Create, MakeDirectory).
Error CreateFailure(const std::string& path, int sysErrno);
// Opening a file or looking at one (OpenToRead, OpenPrivate, CheckPrivateDirectory, IdentityOf).
Error AccessFailure(const std::string& path, int sysErrno);
// The open file is no longer the one the path names (CheckIdentity).
Error FileReplaced(const std::string& path);
// EAGAIN / EACCES mean another holder: AE_LOCK_FAILED; anything else is a system error.
Error LockFailure(const std::string& path, int sysErrno, bool unlocking);

// The system's reason of a failure (the errno; 0 for success or a failure of no system call),
// for callers that word the failure themselves.
int SystemErrno(const Status& status);

// Creates `directory` and the folders above it that are missing, from the top down, each as
// MakeDirectory makes it; a folder made meanwhile by someone else is taken. A failure names the
// folder that could not be made.
Status MakeDirectories(FileSystem& fs, const std::string& directory);

// The system's file system, the only one there is: POSIX (posix_file_system.cpp) or Windows'
// (windows_file_system.cpp), whichever the build is for.
FileSystem& SystemFileSystem();

// The folder of the user's own state, where a program keeps what it writes for the user:
// $XDG_STATE_HOME (only when absolute, as XDG says), else ~/.local/state; %LOCALAPPDATA% on
// Windows. A failure's message says why the environment names none.
Status UserStateDirectory(std::string* directory);

// The engine's file system, defined by each build of the engine in a file of its own: the
// library returns the system's directly (engine_file_system.cpp); the test-only library returns
// it behind the fault injection of ace_testing.h (testing/engine_file_system_faults.cpp).
FileSystem& EngineFileSystem();

}  // namespace ace

#endif
