// ntx_walk.h - reading a whole NTX index in key order, page by page, with the checks of its
// structure: every node page read is checked (CheckNode), reached once, and all leaves lie at
// one depth; the chain of free pages holds pages of the file that no node uses, without a loop.
#ifndef VELLAMOR_ENGINE_NTX_WALK_H
#define VELLAMOR_ENGINE_NTX_WALK_H

#include <cstdint>
#include <functional>
#include <string>

#include "engine_error.h"
#include "file_system.h"
#include "ntx_collation.h"
#include "ntx_format.h"

namespace ace::ntx {

struct WalkResult {
  std::string damage;  // empty when the structure is sound, else what is wrong where
  std::uint64_t keys = 0;
  std::uint64_t nodePages = 0;
  std::uint64_t freePages = 0;
  // Whether the keys stand in each order, and the record of the first key out of it.
  bool fits[kCollationCount] = {true, true};
  std::uint32_t outOfOrderAt[kCollationCount] = {0, 0};
  bool highBytes = false;  // a key holds a byte from 0x80 up
};

// Calls visit(key, recno) for every key in order (keys of header.keySize bytes). A read the
// system refuses is the Status; damage found is in result->damage, and the walk stops there.
Status WalkIndex(File& file, const Header& header, std::uint64_t fileSize,
                 const std::function<void(const std::uint8_t*, std::uint32_t)>& visit,
                 WalkResult* result);

}  // namespace ace::ntx

#endif
