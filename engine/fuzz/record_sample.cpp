#include "record_sample.h"

#include <algorithm>

namespace {

// Records per run: enough for a few steps between neighbours inside each run.
constexpr std::uint64_t kRunLength = 4;

}  // namespace

std::vector<RecordRun> SampledRuns(std::uint32_t count) {
  std::vector<RecordRun> runs;
  if (count == 0) return runs;
  // 64 bits, so that the ends below stay exact at the largest count.
  const std::uint64_t last = count;
  const std::uint64_t starts[] = {1, std::max<std::uint64_t>(1, last / 2),
                                  last > kRunLength ? last - kRunLength + 1 : 1};
  for (const std::uint64_t start : starts) {
    const std::uint64_t end = std::min(start + kRunLength - 1, last);
    if (!runs.empty()) {
      RecordRun& previous = runs.back();
      const std::uint64_t previousEnd = std::uint64_t{previous.first} + previous.length - 1;
      if (start <= previousEnd + 1) {  // touching or overlapping: one run
        previous.length =
            static_cast<std::uint32_t>(std::max(previousEnd, end) - previous.first + 1);
        continue;
      }
    }
    runs.push_back(
        {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start + 1)});
  }
  return runs;
}
