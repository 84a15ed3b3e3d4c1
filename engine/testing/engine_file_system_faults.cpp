// The test-only engine: every file operation passes the fault plan of ace_testing.h first.
#include "fault_injection.h"
#include "file_system.h"

namespace ace {

FaultPlan& ProcessFaultPlan() {
  static FaultPlan plan;
  return plan;
}

FileSystem& EngineFileSystem() {
  static const std::unique_ptr<FileSystem> instance =
      MakeFaultInjectingFileSystem(SystemFileSystem(), ProcessFaultPlan());
  return *instance;
}

}  // namespace ace
