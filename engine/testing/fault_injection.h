// fault_injection.h - the plan behind ace_testing.h, and the FileSystem wrapper that follows it.
// Unarmed, each operation costs a relaxed atomic count and load.
#ifndef VELLAMOR_ENGINE_TESTING_FAULT_INJECTION_H
#define VELLAMOR_ENGINE_TESTING_FAULT_INJECTION_H

#include <cstdint>

#include "file_system.h"

namespace ace {

enum class FaultOperation { kOpen, kRead, kWrite, kSync, kLock };
constexpr int kFaultOperationCount = 5;

void ArmFault(FaultOperation operation, std::uint32_t countdown, int sysErrno);
void ClearFaults();
// The calls of operation that its plan has failed since it was armed.
std::uint32_t FiredFaults(FaultOperation operation);
// The calls of operation made since the last ClearFaults, armed or not.
std::uint32_t CallsMade(FaultOperation operation);

// Wraps base; it and every file it opens check the plan before each call.
std::unique_ptr<FileSystem> MakeFaultInjectingFileSystem(FileSystem& base);

}  // namespace ace

#endif
