// ntx_build.h - building an NTX index's tree anew from its table, in place (the repair of an
// index left behind its table).
#ifndef VELLAMOR_ENGINE_NTX_BUILD_H
#define VELLAMOR_ENGINE_NTX_BUILD_H

#include <cstdint>
#include <functional>

#include "engine_error.h"
#include "file_system.h"
#include "ntx_collation.h"
#include "ntx_format.h"
#include "ntx_key_expression.h"
#include "table.h"

namespace ace::ntx {

// Calls visit(recno, key) with the key of every record of the table (deleted ones too) in
// collation, in record order, the table read in blocks; stops where visit returns false.
Status ForEachKey(const KeyExpression& expression, Collation collation, Table& table,
                  const std::function<bool(std::uint32_t, const std::uint8_t*)>& visit);

// The keys of every record of the table (deleted ones too) in collation: the record numbers in
// key order (equal keys by record number), and the keys (Length() bytes each) by record number
// from 1.
Status SortedKeys(const KeyExpression& expression, Collation collation, Table& table,
                  std::vector<std::uint32_t>* order, std::vector<std::uint8_t>* keys);

// Under the caller's exclusive lock: the keys of SortedKeys written as a tree from page 1 on,
// its pages filled evenly, at least half each; the file's pages beyond the tree go on the chain
// of free pages (the file never shrinks). Then the header: root, first free page, counter + 1.
Status BuildIndex(File& file, const Header& header, std::uint64_t fileSize,
                  std::vector<std::uint32_t> order, const std::vector<std::uint8_t>& keys);

}  // namespace ace::ntx

#endif
