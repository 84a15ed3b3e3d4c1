#include "mirror_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

MirrorFolder::MirrorFolder(const std::string& path)
    : root_{open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC), 0, 0, 1} {}

MirrorFolder::~MirrorFolder() {
  for (const auto& [key, node] : nodes_) close(node->fd);
  if (root_.fd >= 0) close(root_.fd);
}

MirrorFolder::Node& MirrorFolder::NodeOf(fuse_ino_t inode) {
  return inode == FUSE_ROOT_ID ? root_ : *reinterpret_cast<Node*>(inode);
}

fuse_ino_t MirrorFolder::Remember(int fd, const struct stat& st) {
  const std::lock_guard<std::mutex> guard(mutex_);
  std::unique_ptr<Node>& node = nodes_[{st.st_dev, st.st_ino}];
  if (node) {
    close(fd);
    ++node->lookups;
  } else {
    node = std::make_unique<Node>(Node{fd, st.st_dev, st.st_ino, 1});
  }
  return reinterpret_cast<fuse_ino_t>(node.get());
}

void MirrorFolder::Forget(fuse_ino_t inode, std::uint64_t lookups) {
  if (inode == FUSE_ROOT_ID) return;
  const std::lock_guard<std::mutex> guard(mutex_);
  Node& node = NodeOf(inode);
  node.lookups -= lookups;
  if (node.lookups != 0) return;
  close(node.fd);
  nodes_.erase({node.device, node.inode});
}

namespace {

MirrorFolder& MirrorOf(fuse_req_t request) {
  return *static_cast<MirrorFolder*>(fuse_req_userdata(request));
}

int FdOf(const fuse_file_info* file) { return static_cast<int>(file->fh); }

// The answer to a request that a system call served: `result` 0, or -1 with errno set.
void ReplyResult(fuse_req_t request, int result) {
  fuse_reply_err(request, result == 0 ? 0 : errno);
}

// A directory listed: its stream and the offset the stream stands at.
struct Listing {
  DIR* stream;
  off_t offset;
};

Listing& ListingOf(const fuse_file_info* file) { return *reinterpret_cast<Listing*>(file->fh); }

// An inode's file or folder opened anew, with `flags`, through its O_PATH descriptor.
int Reopen(const MirrorFolder::Node& node, int flags) {
  return open(("/proc/self/fd/" + std::to_string(node.fd)).c_str(), flags | O_CLOEXEC);
}

void Init(void*, fuse_conn_info* connection) {
  // Locks to this file system (else the kernel keeps them to itself, and programs on the folder
  // never meet them); nothing read ahead or written back later.
  connection->want |= connection->capable & (FUSE_CAP_POSIX_LOCKS | FUSE_CAP_FLOCK_LOCKS);
  connection->want &= ~FUSE_CAP_WRITEBACK_CACHE;
  // Requests arrive whole in memory, where the counting reads their kind.
  connection->want &= ~FUSE_CAP_SPLICE_READ;
  connection->max_readahead = 0;
}

void Lookup(fuse_req_t request, fuse_ino_t parent, const char* name) {
  MirrorFolder& folder = MirrorOf(request);
  const int fd = openat(folder.NodeOf(parent).fd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return (void)fuse_reply_err(request, errno);
  fuse_entry_param entry{};  // entry and attribute timeouts 0: looked up anew every time
  if (fstatat(fd, "", &entry.attr, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
    const int error = errno;
    close(fd);
    return (void)fuse_reply_err(request, error);
  }
  entry.ino = folder.Remember(fd, entry.attr);
  fuse_reply_entry(request, &entry);
}

void Forget(fuse_req_t request, fuse_ino_t inode, std::uint64_t lookups) {
  MirrorOf(request).Forget(inode, lookups);
  fuse_reply_none(request);
}

void ForgetMany(fuse_req_t request, std::size_t count, fuse_forget_data* forgets) {
  for (std::size_t i = 0; i < count; ++i) {
    MirrorOf(request).Forget(forgets[i].ino, forgets[i].nlookup);
  }
  fuse_reply_none(request);
}

void GetAttributes(fuse_req_t request, fuse_ino_t inode, fuse_file_info* file) {
  struct stat st {};
  const int result = file != nullptr ? fstat(FdOf(file), &st)
                                     : fstatat(MirrorOf(request).NodeOf(inode).fd, "", &st,
                                               AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW);
  if (result != 0) return (void)fuse_reply_err(request, errno);
  fuse_reply_attr(request, &st, 0.0);
}

void OpenDirectory(fuse_req_t request, fuse_ino_t inode, fuse_file_info* file) {
  const int fd = Reopen(MirrorOf(request).NodeOf(inode), O_RDONLY | O_DIRECTORY);
  DIR* stream = fd < 0 ? nullptr : fdopendir(fd);
  if (stream == nullptr) {
    const int error = errno;
    if (fd >= 0) close(fd);
    return (void)fuse_reply_err(request, error);
  }
  file->fh = reinterpret_cast<std::uint64_t>(new Listing{stream, 0});
  fuse_reply_open(request, file);
}

void ReadDirectory(fuse_req_t request, fuse_ino_t, std::size_t size, off_t offset,
                   fuse_file_info* file) {
  Listing& listing = ListingOf(file);
  if (offset != listing.offset) {
    seekdir(listing.stream, offset);
    listing.offset = offset;
  }
  std::vector<char> buffer(size);
  std::size_t used = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(listing.stream);
    if (entry == nullptr) {
      if (errno != 0) return (void)fuse_reply_err(request, errno);
      break;
    }
    struct stat st {};
    st.st_ino = entry->d_ino;
    st.st_mode = DTTOIF(entry->d_type);
    const std::size_t length = fuse_add_direntry(request, buffer.data() + used, size - used,
                                                 entry->d_name, &st, entry->d_off);
    if (length > size - used) {
      // No room for it: the next call starts with it.
      seekdir(listing.stream, listing.offset);
      break;
    }
    used += length;
    listing.offset = entry->d_off;
  }
  fuse_reply_buf(request, buffer.data(), used);
}

void ReleaseDirectory(fuse_req_t request, fuse_ino_t, fuse_file_info* file) {
  Listing* listing = &ListingOf(file);
  closedir(listing->stream);
  delete listing;
  fuse_reply_err(request, 0);
}

void Open(fuse_req_t request, fuse_ino_t inode, fuse_file_info* file) {
  const int fd = Reopen(MirrorOf(request).NodeOf(inode), file->flags & ~O_NOFOLLOW);
  if (fd < 0) return (void)fuse_reply_err(request, errno);
  file->fh = static_cast<std::uint64_t>(fd);
  file->direct_io = 1;
  if (fuse_reply_open(request, file) != 0) close(fd);
}

void Read(fuse_req_t request, fuse_ino_t, std::size_t size, off_t offset, fuse_file_info* file) {
  thread_local std::vector<char> buffer;
  buffer.resize(size);
  ssize_t got;
  do {
    got = pread(FdOf(file), buffer.data(), size, offset);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return (void)fuse_reply_err(request, errno);
  fuse_reply_buf(request, buffer.data(), static_cast<std::size_t>(got));
}

void Write(fuse_req_t request, fuse_ino_t, const char* bytes, std::size_t size, off_t offset,
           fuse_file_info* file) {
  ssize_t written;
  do {
    written = pwrite(FdOf(file), bytes, size, offset);
  } while (written < 0 && errno == EINTR);
  if (written < 0) return (void)fuse_reply_err(request, errno);
  fuse_reply_write(request, static_cast<std::size_t>(written));
}

// A client's close: nothing is held back here to be written then.
void Flush(fuse_req_t request, fuse_ino_t, fuse_file_info*) { fuse_reply_err(request, 0); }

// The client's open has ended: closing ours releases the locks taken on it.
void Release(fuse_req_t request, fuse_ino_t, fuse_file_info* file) {
  ReplyResult(request, close(FdOf(file)));
}

void Sync(fuse_req_t request, fuse_ino_t, int dataOnly, fuse_file_info* file) {
  ReplyResult(request, dataOnly != 0 ? fdatasync(FdOf(file)) : fsync(FdOf(file)));
}

// F_OFD_ requests need a pid of 0; an answer's pid names no process of the client's.
void GetLock(fuse_req_t request, fuse_ino_t, fuse_file_info* file, struct flock* lock) {
  lock->l_pid = 0;
  if (fcntl(FdOf(file), F_OFD_GETLK, lock) != 0) return (void)fuse_reply_err(request, errno);
  lock->l_pid = 0;
  fuse_reply_lock(request, lock);
}

void SetLock(fuse_req_t request, fuse_ino_t, fuse_file_info* file, struct flock* lock, int wait) {
  lock->l_pid = 0;
  ReplyResult(request, fcntl(FdOf(file), wait != 0 ? F_OFD_SETLKW : F_OFD_SETLK, lock));
}

void WholeFileLock(fuse_req_t request, fuse_ino_t, fuse_file_info* file, int operation) {
  ReplyResult(request, flock(FdOf(file), operation));
}

fuse_lowlevel_ops MakeOperations() {
  fuse_lowlevel_ops operations{};
  operations.init = Init;
  operations.lookup = Lookup;
  operations.forget = Forget;
  operations.forget_multi = ForgetMany;
  operations.getattr = GetAttributes;
  operations.opendir = OpenDirectory;
  operations.readdir = ReadDirectory;
  operations.releasedir = ReleaseDirectory;
  operations.open = Open;
  operations.read = Read;
  operations.write = Write;
  operations.flush = Flush;
  operations.release = Release;
  operations.fsync = Sync;
  operations.getlk = GetLock;
  operations.setlk = SetLock;
  operations.flock = WholeFileLock;
  return operations;
}

}  // namespace

const fuse_lowlevel_ops& MirrorOperations() {
  static const fuse_lowlevel_ops operations = MakeOperations();
  return operations;
}
