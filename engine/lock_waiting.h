// lock_waiting.h - taking a lock that other programs hold only for a moment (the header lock of an
// append, the lock of an index while it changes): retried for a while, then given up.
#ifndef VELLAMOR_ENGINE_LOCK_WAITING_H
#define VELLAMOR_ENGINE_LOCK_WAITING_H

#include <chrono>

#include "engine_error.h"
#include "file_system.h"
#include "lock_table.h"

namespace ace {

enum class LockMode { kExclusive, kShared };

// How long such a lock is waited for, and the pause between tries.
constexpr auto kLockPatience = std::chrono::seconds(2);
constexpr auto kLockRetryPause = std::chrono::milliseconds(10);

// Takes the range, retrying while another holder has it, for up to kLockPatience; then
// gaveUp (AE_LOCK_FAILED). Any other failure at once.
Status LockWaiting(File& file, LockRange range, LockMode mode, const Error& gaveUp);

}  // namespace ace

#endif
