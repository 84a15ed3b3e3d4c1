#include "fault_injection.h"

#include <array>
#include <atomic>
#include <mutex>

namespace ace {
namespace {

struct Plan {
  bool armed = false;
  std::uint32_t countdown = 0;
  int sysErrno = 0;
  std::uint32_t fired = 0;  // calls failed since armed
};

std::atomic<bool> anyArmed{false};
std::array<std::atomic<std::uint32_t>, kFaultOperationCount> calls{};
std::mutex planMutex;
std::array<Plan, kFaultOperationCount> plans;

// The errno with which this call must fail, or 0.
int InjectedErrno(FaultOperation operation) {
  calls[static_cast<int>(operation)].fetch_add(1, std::memory_order_relaxed);
  if (!anyArmed.load(std::memory_order_relaxed)) return 0;
  std::lock_guard<std::mutex> guard(planMutex);
  Plan& plan = plans[static_cast<int>(operation)];
  if (!plan.armed) return 0;
  if (plan.countdown > 0) {
    --plan.countdown;
    return 0;
  }
  ++plan.fired;
  return plan.sysErrno;
}

class FaultInjectingFile final : public File {
 public:
  explicit FaultInjectingFile(std::unique_ptr<File> base) : base_(std::move(base)) {}

  const std::string& Path() const override { return base_->Path(); }

  Status Size(std::uint64_t* size) override {
    if (int err = InjectedErrno(FaultOperation::kRead)) return ReadFailure(Path(), err);
    return base_->Size(size);
  }
  Status ReadAt(std::uint64_t offset, void* buffer, std::size_t length,
                std::size_t* bytesRead) override {
    if (int err = InjectedErrno(FaultOperation::kRead)) return ReadFailure(Path(), err);
    return base_->ReadAt(offset, buffer, length, bytesRead);
  }
  Status WriteAt(std::uint64_t offset, const void* buffer, std::size_t length) override {
    if (int err = InjectedErrno(FaultOperation::kWrite)) return WriteFailure(Path(), err);
    return base_->WriteAt(offset, buffer, length);
  }
  Status Sync() override {
    if (int err = InjectedErrno(FaultOperation::kSync)) return SyncFailure(Path(), err);
    return base_->Sync();
  }
  void StartWriteBack() override { base_->StartWriteBack(); }
  Status Lock(std::uint64_t offset, std::uint64_t length) override {
    if (int err = InjectedErrno(FaultOperation::kLock)) return LockFailure(Path(), err, false);
    return base_->Lock(offset, length);
  }
  Status LockShared(std::uint64_t offset, std::uint64_t length) override {
    if (int err = InjectedErrno(FaultOperation::kLock)) return LockFailure(Path(), err, false);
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
};

class FaultInjectingFileSystemImpl final : public FileSystem {
 public:
  explicit FaultInjectingFileSystemImpl(FileSystem& base) : base_(base) {}

  Status Open(const std::string& path, Access access, Share share,
              std::unique_ptr<File>* file) override {
    if (int err = InjectedErrno(FaultOperation::kOpen))
      return OpenFailure(path, access, share, err);
    std::unique_ptr<File> opened;
    ACE_RETURN_IF_ERROR(base_.Open(path, access, share, &opened));
    *file = std::make_unique<FaultInjectingFile>(std::move(opened));
    return Status::Ok();
  }
  PathKind Kind(const std::string& path) override { return base_.Kind(path); }
  Status ListDirectory(const std::string& directory, std::vector<std::string>* names) override {
    return base_.ListDirectory(directory, names);
  }
  Status AbsolutePath(const std::string& path, std::string* absolute) override {
    return base_.AbsolutePath(path, absolute);
  }

 private:
  FileSystem& base_;
};

}  // namespace

void ArmFault(FaultOperation operation, std::uint32_t countdown, int sysErrno) {
  std::lock_guard<std::mutex> guard(planMutex);
  plans[static_cast<int>(operation)] = Plan{true, countdown, sysErrno, 0};
  anyArmed.store(true, std::memory_order_relaxed);
}

void ClearFaults() {
  std::lock_guard<std::mutex> guard(planMutex);
  plans.fill(Plan{});
  anyArmed.store(false, std::memory_order_relaxed);
  for (std::atomic<std::uint32_t>& count : calls) count.store(0, std::memory_order_relaxed);
}

std::uint32_t CallsMade(FaultOperation operation) {
  return calls[static_cast<int>(operation)].load(std::memory_order_relaxed);
}

std::uint32_t FiredFaults(FaultOperation operation) {
  std::lock_guard<std::mutex> guard(planMutex);
  return plans[static_cast<int>(operation)].fired;
}

std::unique_ptr<FileSystem> MakeFaultInjectingFileSystem(FileSystem& base) {
  return std::make_unique<FaultInjectingFileSystemImpl>(base);
}

}  // namespace ace
