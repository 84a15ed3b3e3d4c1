/*
 * C entry points that arm and clear injected faults, refusing bad arguments before anything is
 * armed.
 */
#include "ace_testing.h"

#include "fault_injection.h"

extern "C" {

UNSIGNED32 AceTestingFailAfter(UNSIGNED32 operation, UNSIGNED32 countdown, SIGNED32 errnoValue) {
  if (operation < ACE_TESTING_OPEN || operation > ACE_TESTING_LOCK || errnoValue <= 0) {
    return AE_INVALID_ARGUMENT;
  }
  // Subtracting makes ACE_TESTING_OPEN 0, so FaultOperation must keep the order of the ACE_TESTING
  // constants.
  ace::ArmFault(static_cast<ace::FaultOperation>(operation - ACE_TESTING_OPEN), countdown,
                errnoValue);
  return AE_SUCCESS;
}

UNSIGNED32 AceTestingClearFaults(void) {
  ace::ClearFaults();
  return AE_SUCCESS;
}

}  // extern "C"
