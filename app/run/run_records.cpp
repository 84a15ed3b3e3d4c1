// run_records.cpp - the records a run left alone, from its two sets.
#include "run_records.h"

#include <bit>

// Counts the records logged but not written, 64 to a word, treating words beyond the end of
// written_ as unwritten, and lists the lowest numbers until `first` holds `listed`.
std::uint32_t RunRecords::LeftAlone(std::size_t listed, std::vector<std::uint32_t>& first) const {
  std::uint32_t count = 0;
  for (std::size_t word = 0; word < logged_.size(); ++word) {
    std::uint64_t alone = logged_[word] & ~(word < written_.size() ? written_[word] : 0);
    count += static_cast<std::uint32_t>(std::popcount(alone));
    // Each step clears the lowest set bit; bit 3 of word 1 is record 67.
    for (; alone != 0 && first.size() < listed; alone &= alone - 1) {
      first.push_back(static_cast<std::uint32_t>(word * 64 + std::countr_zero(alone)));
    }
  }
  return count;
}
