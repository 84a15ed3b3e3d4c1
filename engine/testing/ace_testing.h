/*
 * ace_testing.h - fault injection for tests of every layer, exported by the test-only engine
 * libace32_testing (never by the installed libace32).
 *
 * AceTestingFailAfter(operation, countdown, errnoValue): the next `countdown` calls of that
 * operation (on any table of the process) succeed, every later one fails with errnoValue, as if
 * the system had refused it (a write with ENOSPC or EIO, a flush with EIO, ...), until
 * AceTestingClearFaults. A failing lock with EAGAIN looks like another program holding the
 * range. Each operation has its own plan; arming one again replaces its plan.
 *
 * AceTestingFaultsFired(operation): how many calls of that operation its plan has failed since
 * it was armed (0 when unarmed, after AceTestingClearFaults, or for an unknown operation), so
 * that a fault test can assert that its fault actually happened.
 *
 * AceTestingCallsMade(operation): how many calls of that operation (on any table of the
 * process) were made since the last AceTestingClearFaults, failed ones included, so that a test
 * can count what a walk costs the system (0 for an unknown operation).
 */
#ifndef VELLAMOR_ENGINE_TESTING_ACE_TESTING_H
#define VELLAMOR_ENGINE_TESTING_ACE_TESTING_H

#include "ace.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ACE_TESTING_OPEN 1  /* opening a table file (and taking its share lock) */
#define ACE_TESTING_READ 2  /* a positioned read, or asking a file's size */
#define ACE_TESTING_WRITE 3 /* a positioned write */
#define ACE_TESTING_SYNC 4  /* putting a file on stable storage (AdsFlushFileBuffers) */
#define ACE_TESTING_LOCK 5  /* taking a record, file, header or index lock */

/* AE_INVALID_ARGUMENT for an unknown operation or an errnoValue <= 0. */
ACE_API UNSIGNED32 AceTestingFailAfter(UNSIGNED32 operation, UNSIGNED32 countdown,
                                       SIGNED32 errnoValue);
ACE_API UNSIGNED32 AceTestingClearFaults(void);
ACE_API UNSIGNED32 AceTestingFaultsFired(UNSIGNED32 operation);
ACE_API UNSIGNED32 AceTestingCallsMade(UNSIGNED32 operation);

#ifdef __cplusplus
}
#endif

#endif /* VELLAMOR_ENGINE_TESTING_ACE_TESTING_H */
