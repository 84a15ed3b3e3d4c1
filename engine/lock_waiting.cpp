/*
 * Repeats a refused lock until a steady-clock deadline; success and other failures go straight
 * back to the caller.
 */
#include "lock_waiting.h"

#include <thread>

namespace ace {

Status LockWaiting(File& file, LockRange range, LockMode mode, const Error& gaveUp) {
  const auto giveUp = std::chrono::steady_clock::now() + kLockPatience;
  while (true) {
    Status locked = mode == LockMode::kShared ? file.LockShared(range.offset, range.length)
                                              : file.Lock(range.offset, range.length);
    if (locked.code() != AE_LOCK_FAILED) return locked;
    // Checked after a try, so the lock is attempted at least once.
    if (std::chrono::steady_clock::now() >= giveUp) return gaveUp;
    std::this_thread::sleep_for(kLockRetryPause);
  }
}

}  // namespace ace
