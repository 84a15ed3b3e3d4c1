/*
 * Paths map to reference-counted nodes, and each node holds a file's bytes, its share-open state
 * and its range locks. Opening a path hands out a MemoryFile that shares ownership of the node, so
 * reads, writes and locks go straight to the node and other files open on it see them at once.
 * Replacing or removing a path changes only the map: files already open go on with the old node,
 * and CheckIdentity tells them that the path has moved on. Directories are a plain set of paths
 * beside the files.
 */
#include "memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "path_names.h"

namespace ace {

// Open maintains the two share fields and ~MemoryFile gives them back. While exclusiveOpen is
// true, sharedOpens is 0, because Open refuses either kind while the other is held.
struct MemoryFileSystem::Node {
  std::string bytes;
  int sharedOpens = 0;
  bool exclusiveOpen = false;
  struct Range {
    // Only compared by address. The destructor must therefore drop its ranges, or a later
    // MemoryFile allocated at the same address would pass for their owner.
    const File* owner;
    std::uint64_t offset;
    std::uint64_t length;
    bool shared;
  };
  std::vector<Range> locks;
};

namespace {

// Ranges are half-open, so neighbours do not collide: offset 0 length 10 against offset 10 length
// 5 fails at 10 < 10.
bool Overlap(std::uint64_t offset, std::uint64_t length, std::uint64_t otherOffset,
             std::uint64_t otherLength) {
  return offset < otherOffset + otherLength && otherOffset < offset + length;
}

class MemoryFile final : public File {
 public:
  // `share`: the share lock this open holds, none for an open to read or to append.
  MemoryFile(MemoryFileSystem& fs, std::string path, std::shared_ptr<MemoryFileSystem::Node> node,
             Access access, std::optional<Share> share, bool appending = false)
      : fs_(fs),
        path_(std::move(path)),
        node_(std::move(node)),
        access_(access),
        share_(share),
        appending_(appending) {}
  // Gives back what Open counted on the node, then the range locks; the constructor itself counts
  // nothing, so share must match what the caller has already recorded.
  ~MemoryFile() override {
    if (!share_) {
      // An open to read or to append takes no share lock.
    } else if (*share_ == Share::kExclusive) {
      node_->exclusiveOpen = false;
    } else {
      --node_->sharedOpens;
    }
    auto& locks = node_->locks;
    locks.erase(
        std::remove_if(locks.begin(), locks.end(),
                       [this](const MemoryFileSystem::Node::Range& r) { return r.owner == this; }),
        locks.end());
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  const std::string& Path() const override { return path_; }

  Status Size(std::uint64_t* size) override {
    *size = node_->bytes.size();
    return Status::Ok();
  }

  Status ReadAt(std::uint64_t offset, void* buffer, std::size_t length,
                std::size_t* bytesRead) override {
    const std::string& bytes = node_->bytes;
    // A read at or past the end succeeds with 0 bytes, and one across it is cut short: 10 bytes
    // asked at offset 96 of a 100-byte file give 4. Testing offset first keeps the subtraction
    // from wrapping.
    const std::size_t available = offset < bytes.size() ? bytes.size() - offset : 0;
    *bytesRead = std::min(length, available);
    if (*bytesRead > 0) std::memcpy(buffer, bytes.data() + offset, *bytesRead);
    return Status::Ok();
  }

  Status WriteAt(std::uint64_t offset, const void* buffer, std::size_t length) override {
    if (access_ == Access::kReadOnly) return WriteFailure(path_, EBADF);
    std::string& bytes = node_->bytes;
    // Writing past the end fills the gap with zeros: 4 bytes at offset 20 of a 10-byte file make
    // it 24 long, with bytes 10 to 19 zero. The file never shrinks here.
    if (bytes.size() < offset + length) bytes.resize(offset + length, '\0');
    std::memcpy(bytes.data() + offset, buffer, length);
    return Status::Ok();
  }

  Status Append(const void* buffer, std::size_t length) override {
    if (!appending_) return WriteFailure(path_, EBADF);
    node_->bytes.append(static_cast<const char*>(buffer), length);
    return Status::Ok();
  }

  Status Sync() override { return Status::Ok(); }

  Status Lock(std::uint64_t offset, std::uint64_t length) override {
    return Take(offset, length, false);
  }

  Status LockShared(std::uint64_t offset, std::uint64_t length) override {
    return Take(offset, length, true);
  }

  // Only the engine locks here, and it takes no range to the end of the file (length 0).
  std::optional<LockRange> HeldLock(std::uint64_t offset, std::uint64_t length) override {
    // Shared and exclusive ranges of other files both count. The first match is returned at its
    // full extent, not cut to the range asked about.
    for (const auto& held : node_->locks) {
      if (held.owner != this && Overlap(offset, length, held.offset, held.length)) {
        return LockRange{held.offset, held.length};
      }
    }
    return std::nullopt;
  }

  // Drops this file's ranges inside [offset, offset + length); the engine unlocks what it locked.
  Status Unlock(std::uint64_t offset, std::uint64_t length) override {
    auto& locks = node_->locks;
    locks.erase(std::remove_if(locks.begin(), locks.end(),
                               [&](const MemoryFileSystem::Node::Range& r) {
                                 // A range that only partly lies inside stays whole: unlocking
                                 // offset 10 length 10 drops a lock on 12 to 14 but keeps one on 5
                                 // to 14. Finding nothing to drop is still a success.
                                 return r.owner == this && r.offset >= offset &&
                                        r.offset + r.length <= offset + length;
                               }),
                locks.end());
    return Status::Ok();
  }

  Status CheckIdentity() override {
    return fs_.Names(path_, node_.get()) ? Status::Ok() : Status(FileReplaced(path_));
  }

  // The node's address tells files apart while they live.
  Status Identity(FileIdentity* identity) override {
    *identity = {0, reinterpret_cast<std::uintptr_t>(node_.get())};
    return Status::Ok();
  }

 private:
  // Another holder's overlapping range refuses an exclusive lock, and an exclusive one any lock;
  // this file's own ranges there give way to the new one.
  Status Take(std::uint64_t offset, std::uint64_t length, bool shared) {
    // Every conflict is looked for before anything changes, so a refused lock leaves this file's
    // earlier ranges in place.
    for (const auto& held : node_->locks) {
      if (held.owner != this && (!shared || !held.shared) &&
          Overlap(offset, length, held.offset, held.length)) {
        return LockFailure(path_, EAGAIN, false);
      }
    }
    (void)Unlock(offset, length);
    // Since Unlock has just removed own ranges lying inside this one, locking the same range
    // again, shared or exclusive, replaces the entry instead of stacking a second.
    node_->locks.push_back({this, offset, length, shared});
    return Status::Ok();
  }

  MemoryFileSystem& fs_;
  std::string path_;
  std::shared_ptr<MemoryFileSystem::Node> node_;
  Access access_;
  std::optional<Share> share_;
  bool appending_;
};

}  // namespace

void MemoryFileSystem::AddDirectory(const std::string& path) { directories_.insert(path); }

// Installs a fresh node instead of overwriting the old one, so the path starts without share opens
// or locks, even if an earlier file on it is still open.
void MemoryFileSystem::Put(const std::string& path, std::string bytes) {
  auto node = std::make_shared<Node>();
  node->bytes = std::move(bytes);
  files_[path] = std::move(node);
}

void MemoryFileSystem::Remove(const std::string& path) { files_.erase(path); }

// A missing file and an empty one both give an empty string.
std::string MemoryFileSystem::Contents(const std::string& path) const {
  const auto found = files_.find(path);
  return found == files_.end() ? std::string() : found->second->bytes;
}

bool MemoryFileSystem::Names(const std::string& path, const Node* node) const {
  const auto found = files_.find(path);
  // Comparing addresses is enough because the calling MemoryFile keeps its node alive, so no new
  // node can take that address.
  return found != files_.end() && found->second.get() == node;
}

Status MemoryFileSystem::Open(const std::string& path, Access access, Share share,
                              std::unique_ptr<File>* file) {
  const auto found = files_.find(path);
  if (found == files_.end()) return OpenFailure(path, access, share, ENOENT);
  std::shared_ptr<Node> node = found->second;
  // An exclusive open needs the node free of all counted opens; any other needs only that no
  // exclusive one exists. Files from OpenToRead, Create and OpenPrivate are not counted and block
  // nobody.
  const bool refused = share == Share::kExclusive ? node->exclusiveOpen || node->sharedOpens > 0
                                                  : node->exclusiveOpen;
  if (refused) return OpenFailure(path, access, share, EWOULDBLOCK);
  if (share == Share::kExclusive) {
    node->exclusiveOpen = true;
  } else {
    ++node->sharedOpens;
  }
  *file = std::make_unique<MemoryFile>(*this, path, std::move(node), access, share);
  return Status::Ok();
}

Status MemoryFileSystem::OpenToRead(const std::string& path, std::unique_ptr<File>* file) {
  const auto found = files_.find(path);
  if (found == files_.end()) return AccessFailure(path, ENOENT);
  *file = std::make_unique<MemoryFile>(*this, path, found->second, Access::kReadOnly, std::nullopt);
  return Status::Ok();
}

Status MemoryFileSystem::Create(const std::string& path, Creation creation,
                                std::unique_ptr<File>* file) {
  if (directories_.count(DirectoryOf(path)) == 0) return CreateFailure(path, ENOENT);
  const bool exists = files_.count(path) != 0 || directories_.count(path) != 0;
  // Only kNewPrivate insists on a new path; otherwise an existing file gives way to a new empty
  // node.
  if (exists && creation == Creation::kNewPrivate) return CreateFailure(path, EEXIST);
  Put(path, "");
  *file = std::make_unique<MemoryFile>(*this, path, files_.at(path), Access::kReadWrite,
                                       std::nullopt, true);
  return Status::Ok();
}

Status MemoryFileSystem::OpenPrivate(const std::string& path, PlaceCheck* check,
                                     std::unique_ptr<File>* file) {
  *check = PlaceCheck{};
  // A directory is reported through check with an Ok status and file left unset, so callers must
  // look at the fault before using the file. A missing path is a failed status instead.
  if (directories_.count(path) != 0) {
    check->fault = PlaceFault::kNotRegularFile;
    return Status::Ok();
  }
  const auto found = files_.find(path);
  if (found == files_.end()) return AccessFailure(path, ENOENT);
  *file = std::make_unique<MemoryFile>(*this, path, found->second, Access::kReadWrite, std::nullopt,
                                       true);
  return Status::Ok();
}

Status MemoryFileSystem::MakeDirectory(const std::string& path) {
  if (Kind(path) != PathKind::kMissing) return CreateFailure(path, EEXIST);
  directories_.insert(path);
  return Status::Ok();
}

Status MemoryFileSystem::CheckPrivateDirectory(const std::string& path, PlaceCheck* check) {
  *check = PlaceCheck{};
  if (directories_.count(path) != 0) return Status::Ok();
  if (files_.count(path) == 0) return AccessFailure(path, ENOENT);
  // As in OpenPrivate, the wrong kind of path is a fault under an Ok status.
  check->fault = PlaceFault::kNotADirectory;
  return Status::Ok();
}

// Builds the same pair as MemoryFile::Identity, so the two are equal exactly while the path still
// names the open file's node.
Status MemoryFileSystem::IdentityOf(const std::string& path, FileIdentity* identity) {
  const auto found = files_.find(path);
  if (found == files_.end()) return AccessFailure(path, ENOENT);
  *identity = {0, reinterpret_cast<std::uintptr_t>(found->second.get())};
  return Status::Ok();
}

PathKind MemoryFileSystem::Kind(const std::string& path) {
  if (directories_.count(path) != 0) return PathKind::kDirectory;
  if (files_.count(path) != 0) return PathKind::kRegularFile;
  return PathKind::kMissing;
}

Status MemoryFileSystem::AbsolutePath(const std::string& path, std::string* absolute) {
  *absolute = path;
  // Paths are taken as they stand and looked up by exact spelling.
  return Status::Ok();
}

Status MemoryFileSystem::ListDirectory(const std::string& directory,
                                       std::vector<std::string>* names) {
  if (directories_.count(directory) == 0) return ReadFailure(directory, ENOENT);
  names->clear();
  for (const auto& [path, node] : files_) {
    // Lists files directly in the directory; subdirectories are left out.
    if (DirectoryOf(path) == directory) names->push_back(FileNameOf(path));
  }
  return Status::Ok();
}

MemoryFileSystem& FuzzFileSystem() {
  // Built on first use and kept for the whole process, so files outlast a single fuzz input. A
  // static object whose constructor calls this is destroyed before the instance.
  static MemoryFileSystem instance;
  return instance;
}

}  // namespace ace
