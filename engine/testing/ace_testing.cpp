/*
 * Maps the C interface's operation numbers onto the process-wide fault plan that the engine's file
 * operations ask. A number out of range never reaches the cast.
 */
#include "ace_testing.h"

#include "fault_injection.h"

namespace {

bool IsOperation(UNSIGNED32 operation) {
  return operation >= ACE_TESTING_OPEN && operation <= ACE_TESTING_LOCK;
}

ace::FaultOperation ToFaultOperation(UNSIGNED32 operation) {
  // ACE_TESTING_WRITE, 3, becomes enum value 2, so the enum must keep the order of the macros.
  return static_cast<ace::FaultOperation>(operation - ACE_TESTING_OPEN);
}

}  // namespace

extern "C" {

UNSIGNED32 AceTestingFailAfter(UNSIGNED32 operation, UNSIGNED32 countdown, SIGNED32 errnoValue) {
  // An errno of 0 would tell the file wrapper to let the call through.
  if (!IsOperation(operation) || errnoValue <= 0) return AE_INVALID_ARGUMENT;
  ace::ProcessFaultPlan().Arm(ToFaultOperation(operation), countdown, errnoValue);
  return AE_SUCCESS;
}

UNSIGNED32 AceTestingClearFaults(void) {
  ace::ProcessFaultPlan().Clear();
  return AE_SUCCESS;
}

UNSIGNED32 AceTestingFaultsFired(UNSIGNED32 operation) {
  return IsOperation(operation) ? ace::ProcessFaultPlan().Fired(ToFaultOperation(operation)) : 0;
}

UNSIGNED32 AceTestingCallsMade(UNSIGNED32 operation) {
  return IsOperation(operation) ? ace::ProcessFaultPlan().Calls(ToFaultOperation(operation)) : 0;
}

}  // extern "C"
