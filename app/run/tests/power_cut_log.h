// power_cut_log.h - the run's log on a disk that fills, and what a power cut would leave of it:
// the fault-injecting file system of the tests (engine/testing/fault_injection.h) in front of
// the system's files, for the log alone.
#ifndef VELLAMOR_APP_RUN_TESTS_POWER_CUT_LOG_H
#define VELLAMOR_APP_RUN_TESTS_POWER_CUT_LOG_H

#include <cstddef>
#include <memory>
#include <string>

#include "fault_injection.h"
#include "file_system.h"

// The system's files for a log, behind a fault plan of their own, so that the table's faults
// (ace_testing.h) stay apart: what a power cut would leave of the log, the bytes appended up to
// the last sync. Once `failAtByte` bytes have been appended, the disk is full: the append that
// reaches it writes only what fits (a torn line) and fails with ENOSPC, as does every later one.
class PowerCutLog {
 public:
  explicit PowerCutLog(std::size_t failAtByte) { plan_.FillDiskAfter(failAtByte); }
  ace::FileSystem* Files() const { return files_.get(); }  // for RunOptions::logFiles
  std::string Durable() const { return plan_.Durable(); }
  int Syncs() const { return plan_.Syncs(); }

 private:
  ace::FaultPlan plan_;
  std::unique_ptr<ace::FileSystem> files_ =
      ace::MakeFaultInjectingFileSystem(ace::SystemFileSystem(), plan_);
};

#endif
