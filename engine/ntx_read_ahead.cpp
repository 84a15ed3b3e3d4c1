/*
 * Serves a page from the window when it lies there whole; a miss refills the window only when the
 * page follows the last one asked for.
 */
#include "ntx_read_ahead.h"

#include <algorithm>
#include <cstring>

#include "ntx_format.h"

namespace ace::ntx {

Status ReadAhead::Read(std::uint32_t offset, std::uint8_t* bytes, std::size_t* got) {
  const bool inFileOrder = offset == lastOffset_ + kPageSize;
  lastOffset_ = offset;
  if (offset < windowStart_ || offset + std::uint64_t{kPageSize} > windowStart_ + windowBytes_) {
    if (!inFileOrder) return file_.ReadAt(offset, bytes, kPageSize, got);
    window_.resize(kPages * kPageSize);
    windowStart_ = offset;
    // Zeroed first, so that a failed read leaves an empty window, not old bytes.
    windowBytes_ = 0;
    ACE_RETURN_IF_ERROR(file_.ReadAt(offset, window_.data(), window_.size(), &windowBytes_));
  }
  const std::size_t at = offset - windowStart_;
  *got = std::min<std::size_t>(kPageSize, windowBytes_ - at);
  std::memcpy(bytes, window_.data() + at, *got);
  return Status::Ok();
}

}  // namespace ace::ntx
