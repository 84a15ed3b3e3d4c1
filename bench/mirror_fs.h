// mirror_fs.h - the operations of a FUSE file system that mirrors a folder of this system as a
// file server shares it with clients that cache nothing of a shared database file (as SMB
// clients do not): every read and write goes to the folder's file as it is asked for (direct
// I/O; no read-ahead, no writeback cache), and every name and attribute is looked up anew (no
// entry or attribute timeouts).
//
// Locks reach the folder's files. FUSE hands a client's byte-range lock (F_OFD_SETLK, F_SETLK)
// and its flock to the file system with the open file they were taken on; each open of a client
// is one open of the folder's file here, and its locks are taken on that open as
// open-file-description locks and flock, released when the client's open ends. So two opens
// through the mount exclude each other, as do an open through the mount and a program working
// on the folder directly: a server keeps the locks of each client's handle apart in the same
// way. (A client's classic POSIX locks thus behave per open too, as they do on such a server.)
//
// Only what the benchmark's programs do is served: names looked up, attributes, directories
// listed, files opened, read, written, synced and locked; the rest answers ENOSYS.
#ifndef VELLAMOR_BENCH_MIRROR_FS_H
#define VELLAMOR_BENCH_MIRROR_FS_H

#include <fuse_lowlevel.h>
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

// The folder served, and the files and folders in it that the kernel knows by inode number:
// each held open (O_PATH) from its first lookup to its last forget, so that an inode keeps its
// file when names change.
class MirrorFolder {
 public:
  struct Node {
    int fd;
    dev_t device;
    ino_t inode;
    std::uint64_t lookups;
  };

  // Opens the folder at `path`; Opened() is false (errno set) when it cannot.
  explicit MirrorFolder(const std::string& path);
  ~MirrorFolder();
  MirrorFolder(const MirrorFolder&) = delete;
  MirrorFolder& operator=(const MirrorFolder&) = delete;
  bool Opened() const { return root_.fd >= 0; }

  Node& NodeOf(fuse_ino_t inode);
  // The inode for `fd` (O_PATH, taken over), which a lookup found as `st`; one lookup more.
  fuse_ino_t Remember(int fd, const struct stat& st);
  void Forget(fuse_ino_t inode, std::uint64_t lookups);

 private:
  Node root_;
  std::mutex mutex_;
  std::map<std::pair<dev_t, ino_t>, std::unique_ptr<Node>> nodes_;
};

// The operations, whose user data (fuse_session_new) is the MirrorFolder.
const fuse_lowlevel_ops& MirrorOperations();

#endif
