// ntx_read_ahead.h - pages of an NTX file read ahead while they are asked for in file order, as
// the pages of an index built at once lie: then kPages at a time, one out of that order alone.
// The check's walk and the tree's loads read their pages through it; the pages it holds are the
// file's as long as nobody writes them, which the index's lock and its update counter see to.
#ifndef VELLAMOR_ENGINE_NTX_READ_AHEAD_H
#define VELLAMOR_ENGINE_NTX_READ_AHEAD_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine_error.h"
#include "file_system.h"

namespace ace::ntx {

class ReadAhead {
 public:
  explicit ReadAhead(File& file) : file_(file) {}

  // The page at offset into bytes (a page's room); *got the bytes the file holds there, fewer
  // than a page at its end.
  Status Read(std::uint32_t offset, std::uint8_t* bytes, std::size_t* got);

 private:
  static constexpr std::size_t kPages = 32;

  File& file_;
  std::vector<std::uint8_t> window_;
  std::uint64_t windowStart_ = 0;
  std::size_t windowBytes_ = 0;
  std::uint32_t lastOffset_ = 0;
};

}  // namespace ace::ntx

#endif
