// run_lock.h - one run or undo at a time on a table.
#ifndef VELLAMOR_APP_RUN_RUN_LOCK_H
#define VELLAMOR_APP_RUN_RUN_LOCK_H

#include "ads_table.h"

// Holds the table's run lock (TAdsTable::BeginRun, which raises when another run or undo holds
// it) from construction to destruction, so that every way out releases it.
class RunLockGuard {
 public:
  explicit RunLockGuard(TAdsTable& table) : table_(table) { table_.BeginRun(); }
  ~RunLockGuard() { table_.EndRun(); }
  RunLockGuard(const RunLockGuard&) = delete;
  RunLockGuard& operator=(const RunLockGuard&) = delete;

 private:
  TAdsTable& table_;
};

#endif
