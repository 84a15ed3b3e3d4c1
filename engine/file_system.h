// file_system.h - the one door through which the engine reaches the operating system.
//
// Every read and write carries its offset; locks are exclusive byte ranges that belong to the
// open file (two opens in one process conflict like two programs); most are exclusive, readers of
// an index share theirs. Failures are Status values:
// AE_LOCK_FAILED for a range another holder has (contention, not an I/O error), AE_IO_ERROR /
// AE_DISK_FULL with the errno for a refused system call.
//
// Paths are UTF-8, as the caller of the C API spells them (ace.h), and each implementation hands
// them to its system in the system's own form: the POSIX one as they are (a name on Linux is
// bytes), the Windows one turns them into UTF-16 (utf16.h) there and nowhere else. Names that
// ListDirectory gives come back in the same form.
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

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file and takes its share lock. It fails with AE_FILE_NOT_FOUND, or with
  // AE_CANNOT_OPEN when rights are missing, another open holds the file exclusively, or an
  // exclusive open finds it shared elsewhere.
  virtual Status Open(const std::string& path, Access access, Share share,
                      std::unique_ptr<File>* file) = 0;
  virtual PathKind Kind(const std::string& path) = 0;
  virtual Status ListDirectory(const std::string& directory, std::vector<std::string>* names) = 0;
  // `path` (normalized, table_path.h) made absolute against the current directory, as the
  // system reads it: on Linux the current directory in front of a relative path, "." names and
  // repeated "/" dropped (".." stays: behind a symbolic link it is not the parent in the
  // name); on Windows the system's own full path (GetFullPathNameW: "." and ".." resolved,
  // the drive's current directory for "C:Daten"), a long-form path as it stands. A separator
  // at the end stays. AE_IO_ERROR when the current directory cannot be read.
  virtual Status AbsolutePath(const std::string& path, std::string* absolute) = 0;
};

// How a refused system call reads; shared by the real file system and the fault injection.
Error OpenFailure(const std::string& path, Access access, Share share, int sysErrno);
Error ReadFailure(const std::string& path, int sysErrno);
Error WriteFailure(const std::string& path, int sysErrno);
Error SyncFailure(const std::string& path, int sysErrno);
// The open file is no longer the one the path names (CheckIdentity).
Error FileReplaced(const std::string& path);
// EAGAIN / EACCES mean another holder: AE_LOCK_FAILED; anything else is a system error.
Error LockFailure(const std::string& path, int sysErrno, bool unlocking);

// The engine's file system, defined by each build of the engine in a file of its own: the
// library returns POSIX directly (engine_file_system_posix.cpp); the test-only library returns
// POSIX behind the fault injection of ace_testing.h (testing/engine_file_system_faults.cpp).
FileSystem& EngineFileSystem();

}  // namespace ace

#endif
