// fault_injection.h - the fault-injecting file system of the tests: a wrapper around a
// FileSystem that follows a plan of faults before each call. The plan behind ace_testing.h is
// the process's (ProcessFaultPlan), in front of the engine's tables and indexes; a test of the
// program's log puts a plan of its own in front of the system's files for the log alone (static
// library file_system_faults), so that the table's faults and the log's stay apart.
// Unarmed, each operation costs a relaxed atomic count and load; an append and a sync also take
// the plan's lock, to keep what a power cut would leave.
#ifndef VELLAMOR_ENGINE_TESTING_FAULT_INJECTION_H
#define VELLAMOR_ENGINE_TESTING_FAULT_INJECTION_H

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "file_system.h"

namespace ace {

// Open: opening and creating files; Read: reads and sizes; Write: writes and appends; Sync;
// Lock: taking a lock.
enum class FaultOperation { kOpen, kRead, kWrite, kSync, kLock };
constexpr int kFaultOperationCount = 5;

class FaultPlan {
 public:
  // The next `countdown` calls of `operation` succeed, every later one fails with sysErrno.
  void Arm(FaultOperation operation, std::uint32_t countdown, int sysErrno);
  // The disk fills once `bytes` bytes have been appended (to any file of the plan): the append
  // that reaches it writes only what fits (a torn line) and fails with ENOSPC, as does every
  // later one.
  void FillDiskAfter(std::uint64_t bytes);
  // Every plan unarmed, every count 0.
  void Clear();
  // The calls of operation that its plan has failed since it was armed.
  std::uint32_t Fired(FaultOperation operation) const;
  // The calls of operation made since the last Clear, armed or not.
  std::uint32_t Calls(FaultOperation operation) const;

  // What a power cut would leave of the appends: the bytes appended, in their order, up to the
  // last sync that succeeded.
  std::string Durable() const;
  int Syncs() const;  // the syncs that succeeded

  // For the wrapper: the errno with which this call must fail, or 0.
  int InjectedErrno(FaultOperation operation);
  // For the wrapper: of `length` bytes to append, how many fit on the disk.
  std::size_t RoomFor(std::size_t length);
  void Appended(const void* buffer, std::size_t length);
  void Synced();

 private:
  struct Plan {
    bool armed = false;
    std::uint32_t countdown = 0;
    int sysErrno = 0;
    std::uint32_t fired = 0;  // calls failed since armed
  };

  std::atomic<bool> anyArmed_{false};
  std::array<std::atomic<std::uint32_t>, kFaultOperationCount> calls_{};
  mutable std::mutex mutex_;
  std::array<Plan, kFaultOperationCount> plans_;
  std::uint64_t diskRoom_ = ~std::uint64_t{0};
  std::string appended_;
  std::size_t durable_ = 0;  // of appended_
  int syncs_ = 0;
};

// The plan of ace_testing.h, in front of the test-only engine's file system.
FaultPlan& ProcessFaultPlan();

// Wraps base; it and every file it opens follow `plan` before each call.
std::unique_ptr<FileSystem> MakeFaultInjectingFileSystem(FileSystem& base, FaultPlan& plan);

}  // namespace ace

#endif
