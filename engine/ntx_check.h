// ntx_check.h - whether an NTX index is what its table's data give (the check before a run
// writes): its structure (ntx_walk.h), one key per record, the keys in an order of
// ntx_collation.h, and every record's key in the index equal to the key its data give.
#ifndef VELLAMOR_ENGINE_NTX_CHECK_H
#define VELLAMOR_ENGINE_NTX_CHECK_H

#include <cstdint>
#include <string>

#include "engine_error.h"
#include "file_system.h"
#include "ntx_format.h"
#include "ntx_key_expression.h"
#include "table.h"

namespace ace::ntx {

struct CheckResult {
  std::string failure;  // empty when the index passed, else the check it failed
  // The orders the index fits (after a pass, at least one).
  bool fits[kCollationCount] = {false, false};
};

// Reads the index (under the caller's shared lock) and then the table's records in blocks,
// without locks. A read the system refuses is the Status.
Status CheckIndex(File& index, const Header& header, std::uint64_t fileSize,
                  const KeyExpression& expression, Table& table, CheckResult* result);

}  // namespace ace::ntx

#endif
