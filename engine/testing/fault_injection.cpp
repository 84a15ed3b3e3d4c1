/*
 * Puts a fault plan in front of a real file system. Every file opened through the wrapper is
 * wrapped too, so its reads, writes, syncs and locks first ask the shared plan for an errno; 0
 * passes the call on to the base, any other value becomes the failure that operation would report.
 * The plan also keeps the bytes appended and how many of them a sync has covered, which lets a
 * test limit the disk's room or see what was made durable. A mutex guards this state, while the
 * call counters are atomics.
 */
#include "fault_injection.h"

#include <algorithm>
#include <cerrno>

namespace ace {
namespace {

// Owns the base file but only refers to the plan, which must outlive it.
class FaultInjectingFile final : public File {
 public:
  FaultInjectingFile(std::unique_ptr<File> base, FaultPlan& plan)
      : base_(std::move(base)), plan_(plan) {}

  const std::string& Path() const override { return base_->Path(); }

  Status Size(std::uint64_t* size) override {
    if (int err = plan_.InjectedErrno(FaultOperation::kRead)) return ReadFailure(Path(), err);
    return base_->Size(size);
  }
  Status ReadAt(std::uint64_t offset, void* buffer, std::size_t length,
                std::size_t* bytesRead) override {
    if (int err = plan_.InjectedErrno(FaultOperation::kRead)) return ReadFailure(Path(), err);
    return base_->ReadAt(offset, buffer, length, bytesRead);
  }
  Status WriteAt(std::uint64_t offset, const void* buffer, std::size_t length) override {
    if (int err = plan_.InjectedErrno(FaultOperation::kWrite)) return WriteFailure(Path(), err);
    return base_->WriteAt(offset, buffer, length);
  }
  // A full disk gives a short append, not a clean refusal: with room for 10 of 16 bytes, the first
  // 10 reach the base and are recorded, then the call fails with ENOSPC. Callers are thus tested
  // against a torn tail.
  Status Append(const void* buffer, std::size_t length) override {
    if (int err = plan_.InjectedErrno(FaultOperation::kWrite)) return WriteFailure(Path(), err);
    const std::size_t room = plan_.RoomFor(length);
    ACE_RETURN_IF_ERROR(base_->Append(buffer, room));
    // Noted only once the base has taken the bytes, so a failed append uses up no room.
    plan_.Appended(buffer, room);
    if (room < length) return WriteFailure(Path(), ENOSPC);
    return Status::Ok();
  }
  Status Sync() override {
    if (int err = plan_.InjectedErrno(FaultOperation::kSync)) return SyncFailure(Path(), err);
    ACE_RETURN_IF_ERROR(base_->Sync());
    // Reached only after the base's sync succeeded; an injected or real failure leaves the durable
    // length where it was.
    plan_.Synced();
    return Status::Ok();
  }
  void StartWriteBack() override { base_->StartWriteBack(); }
  // Exclusive and shared locks draw on one plan and one counter, so a countdown runs across both.
  // Unlock asks no plan, so locks can still be let go while the fault is armed.
  Status Lock(std::uint64_t offset, std::uint64_t length) override {
    if (int err = plan_.InjectedErrno(FaultOperation::kLock))
      return LockFailure(Path(), err, false);
    return base_->Lock(offset, length);
  }
  Status LockShared(std::uint64_t offset, std::uint64_t length) override {
    if (int err = plan_.InjectedErrno(FaultOperation::kLock))
      return LockFailure(Path(), err, false);
    return base_->LockShared(offset, length);
  }
  Status Unlock(std::uint64_t offset, std::uint64_t length) override {
    return base_->Unlock(offset, length);
  }
  // An injected EAGAIN has no holder: the base finds the range free.
  std::optional<LockRange> HeldLock(std::uint64_t offset, std::uint64_t length) override {
    return base_->HeldLock(offset, length);
  }
  Status CheckIdentity() override { return base_->CheckIdentity(); }
  Status Identity(FileIdentity* identity) override { return base_->Identity(identity); }

 private:
  std::unique_ptr<File> base_;
  FaultPlan& plan_;
};

class FaultInjectingFileSystem final : public FileSystem {
 public:
  FaultInjectingFileSystem(FileSystem& base, FaultPlan& plan) : base_(base), plan_(plan) {}

  Status Open(const std::string& path, Access access, Share share,
              std::unique_ptr<File>* file) override {
    // The four ways to open a file share the open plan; they differ only in the error built from
    // the errno.
    if (int err = plan_.InjectedErrno(FaultOperation::kOpen)) {
      return OpenFailure(path, access, share, err);
    }
    return Wrapped(base_.Open(path, access, share, file), file);
  }
  Status OpenToRead(const std::string& path, std::unique_ptr<File>* file) override {
    if (int err = plan_.InjectedErrno(FaultOperation::kOpen)) return AccessFailure(path, err);
    return Wrapped(base_.OpenToRead(path, file), file);
  }
  Status Create(const std::string& path, Creation creation, std::unique_ptr<File>* file) override {
    if (int err = plan_.InjectedErrno(FaultOperation::kOpen)) return CreateFailure(path, err);
    return Wrapped(base_.Create(path, creation, file), file);
  }
  Status OpenPrivate(const std::string& path, PlaceCheck* check,
                     std::unique_ptr<File>* file) override {
    if (int err = plan_.InjectedErrno(FaultOperation::kOpen)) return AccessFailure(path, err);
    return Wrapped(base_.OpenPrivate(path, check, file), file);
  }
  Status MakeDirectory(const std::string& path) override { return base_.MakeDirectory(path); }
  Status CheckPrivateDirectory(const std::string& path, PlaceCheck* check) override {
    return base_.CheckPrivateDirectory(path, check);
  }
  Status IdentityOf(const std::string& path, FileIdentity* identity) override {
    return base_.IdentityOf(path, identity);
  }
  PathKind Kind(const std::string& path) override { return base_.Kind(path); }
  Status ListDirectory(const std::string& directory, std::vector<std::string>* names) override {
    return base_.ListDirectory(directory, names);
  }
  Status AbsolutePath(const std::string& path, std::string* absolute) override {
    return base_.AbsolutePath(path, absolute);
  }

 private:
  // The file that the base opened (none where the base set none), behind the plan.
  Status Wrapped(Status opened, std::unique_ptr<File>* file) {
    // The base's open has already run as the argument of this call, so *file holds its result
    // here. On failure it is left as the base left it, unwrapped.
    ACE_RETURN_IF_ERROR(std::move(opened));
    if (*file != nullptr) *file = std::make_unique<FaultInjectingFile>(std::move(*file), plan_);
    return Status::Ok();
  }

  FileSystem& base_;
  FaultPlan& plan_;
};

}  // namespace

// With a countdown of 2, two calls pass and the third and all later ones fail. Arming again starts
// the fired count at 0 but leaves the count of calls made.
void FaultPlan::Arm(FaultOperation operation, std::uint32_t countdown, int sysErrno) {
  std::lock_guard<std::mutex> guard(mutex_);
  plans_[static_cast<int>(operation)] = Plan{true, countdown, sysErrno, 0};
  anyArmed_.store(true, std::memory_order_relaxed);
}

// The limit is on the total appended since the last Clear, not on what follows: after 100 bytes, a
// limit of 150 leaves room for 50. WriteAt is not held to it.
void FaultPlan::FillDiskAfter(std::uint64_t bytes) {
  std::lock_guard<std::mutex> guard(mutex_);
  diskRoom_ = bytes;
}

void FaultPlan::Clear() {
  std::lock_guard<std::mutex> guard(mutex_);
  plans_.fill(Plan{});
  anyArmed_.store(false, std::memory_order_relaxed);
  for (std::atomic<std::uint32_t>& count : calls_) count.store(0, std::memory_order_relaxed);
  // The largest value stands for a disk without limit.
  diskRoom_ = ~std::uint64_t{0};
  appended_.clear();
  durable_ = 0;
  syncs_ = 0;
}

std::uint32_t FaultPlan::Fired(FaultOperation operation) const {
  std::lock_guard<std::mutex> guard(mutex_);
  return plans_[static_cast<int>(operation)].fired;
}

std::uint32_t FaultPlan::Calls(FaultOperation operation) const {
  return calls_[static_cast<int>(operation)].load(std::memory_order_relaxed);
}

// The appended bytes up to the last successful sync. All files behind one plan add to the same
// string, in the order of their appends.
std::string FaultPlan::Durable() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return appended_.substr(0, durable_);
}

int FaultPlan::Syncs() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return syncs_;
}

int FaultPlan::InjectedErrno(FaultOperation operation) {
  // Counted before any decision, so calls that pass unarmed and calls that fail are both included.
  calls_[static_cast<int>(operation)].fetch_add(1, std::memory_order_relaxed);
  // Spares the mutex while nothing is armed. Relaxed order is enough because the plan itself is
  // read under the mutex.
  if (!anyArmed_.load(std::memory_order_relaxed)) return 0;
  std::lock_guard<std::mutex> guard(mutex_);
  Plan& plan = plans_[static_cast<int>(operation)];
  if (!plan.armed) return 0;
  if (plan.countdown > 0) {
    --plan.countdown;
    return 0;
  }
  // The plan stays armed with its countdown at 0, so each later call lands here until Clear or a
  // new Arm.
  ++plan.fired;
  return plan.sysErrno;
}

std::size_t FaultPlan::RoomFor(std::size_t length) {
  std::lock_guard<std::mutex> guard(mutex_);
  const std::uint64_t used = appended_.size();
  // With a limit of 100 and 90 bytes used, a request for 16 gets 10. The inner min keeps the
  // unsigned subtraction from wrapping when the limit was set below what is already used: limit
  // 100, used 120 gives 0.
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(length, diskRoom_ - std::min(diskRoom_, used)));
}

void FaultPlan::Appended(const void* buffer, std::size_t length) {
  std::lock_guard<std::mutex> guard(mutex_);
  appended_.append(static_cast<const char*>(buffer), length);
}

void FaultPlan::Synced() {
  std::lock_guard<std::mutex> guard(mutex_);
  // One sync covers everything appended so far, whichever file it was called on.
  durable_ = appended_.size();
  ++syncs_;
}

// Takes ownership of neither argument: base and plan must outlive the returned file system, and
// the plan also every file opened through it.
std::unique_ptr<FileSystem> MakeFaultInjectingFileSystem(FileSystem& base, FaultPlan& plan) {
  return std::make_unique<FaultInjectingFileSystem>(base, plan);
}

}  // namespace ace
