// ntx_check.h - whether an NTX index is what its table's data give (the check before a run
// writes): its structure (ntx_walk.h), one key per record, the keys in an order of
// ntx_collation.h, and every record's key in the index equal to the key its data give.
//
// Other programs work meanwhile, as Clipper programs do: they lock a record, write it, then
// take the index's lock and replace its key; an appended record stays locked until its key is
// in. So a record whose key disagrees (or is missing) while another holder has the record's lock
// is in flight, not a verdict: the check names it in inFlight, and the caller waits for that
// lock and asks again (StillInFlight). A disagreement on a record nobody holds is one.
#ifndef VELLAMOR_ENGINE_NTX_CHECK_H
#define VELLAMOR_ENGINE_NTX_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

#include "engine_error.h"
#include "file_system.h"
#include "ntx_format.h"
#include "ntx_key_expression.h"
#include "table.h"

namespace ace::ntx {

struct CheckResult {
  std::string failure;  // empty when the index passed, else the check it failed
  // The failure is a key the engine cannot build for sure (ntx_key_expression.h); a rebuild
  // could not build it either.
  bool keyUnsure = false;
  // The failure is keys that stand in neither order: the index is in an order the engine does
  // not know (or one given for it that they contradict).
  bool orderUnknown = false;
  // The failure is a record that another program held too long to tell (no verdict either way).
  bool unsettled = false;
  // The orders the index fits (after a pass, at least one), and whether a key holds a byte from
  // 0x80 up (keys of an order the index does not prove may then stand elsewhere).
  bool fits[kCollationCount] = {false, false};
  bool highBytes = false;
  // Records whose key disagrees or is missing while another holder has their lock.
  std::vector<std::uint32_t> inFlight;
};

// Reads the index (under the caller's shared lock) and then the table's records in blocks,
// without locks; a disagreeing record's lock is tried while the index's lock is still held, so
// that no Clipper writer can have finished it meanwhile. A read the system refuses is the
// Status.
Status CheckIndex(File& index, const Header& header, std::uint64_t fileSize,
                  const KeyExpression& expression, Table& table, CheckResult* result);

// After the records in flight were let go (under the caller's shared lock again, the header
// read afresh): drops from result->inFlight each record whose key the index now holds, and
// the orders in which it does not; a record that no longer disagrees while nobody holds it,
// or no order left, makes the failure. What is left is in flight again.
Status StillInFlight(File& index, const Header& header, std::uint64_t fileSize,
                     const KeyExpression& expression, Table& table, CheckResult* result);

}  // namespace ace::ntx

#endif
