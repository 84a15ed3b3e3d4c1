// coarse_clock.h - a monotonic clock read from the kernel's last tick (a few milliseconds
// fine), at the cost of a memory load rather than a time-stamp counter read: a run asks it at
// every record it writes, for checks due every tenth of a second.
#ifndef VELLAMOR_ENGINE_COARSE_CLOCK_H
#define VELLAMOR_ENGINE_COARSE_CLOCK_H

#include <chrono>
#include <ctime>

namespace ace {

struct CoarseClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<CoarseClock>;
  static constexpr bool is_steady = true;

  static time_point now() noexcept {
#ifdef CLOCK_MONOTONIC_COARSE
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
#else
    return time_point(
        std::chrono::duration_cast<duration>(std::chrono::steady_clock::now().time_since_epoch()));
#endif
  }
};

}  // namespace ace

#endif
