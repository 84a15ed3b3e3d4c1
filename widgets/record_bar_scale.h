// record_bar_scale.h - the scale of the grid's record scroll bar, which has to fit any record
// count a DBF header can hold (up to 2^32 - 1) into a QScrollBar's int range. While the top
// records fit, the bar moves one step per record; beyond that the scale is linear, with the first
// and the last top record at its ends.
#ifndef VELLAMOR_WIDGETS_RECORD_BAR_SCALE_H
#define VELLAMOR_WIDGETS_RECORD_BAR_SCALE_H

#include <algorithm>
#include <climits>
#include <cstdint>

class RecordBarScale {
 public:
  // lastTop is the highest record that can stand at the top (at least 1); the bar runs from 1
  // to Maximum().
  explicit RecordBarScale(std::uint32_t lastTop = 1)
      : lastTop_(std::max<std::uint32_t>(lastTop, 1)) {}

  int Maximum() const { return static_cast<int>(std::min<std::uint32_t>(lastTop_, INT_MAX)); }
  int ValueOf(std::uint32_t top) const {
    return static_cast<int>(1 + Scaled(std::clamp<std::uint32_t>(top, 1, lastTop_) - 1,
                                       static_cast<std::uint32_t>(Maximum()) - 1, lastTop_ - 1));
  }
  std::uint32_t TopOf(int value) const {
    const auto step = static_cast<std::uint32_t>(std::clamp(value, 1, Maximum()) - 1);
    return 1 + Scaled(step, lastTop_ - 1, static_cast<std::uint32_t>(Maximum()) - 1);
  }
  // The bar's page for `rows` records, at least one step.
  int PageStepOf(std::uint32_t rows) const {
    return static_cast<int>(
        std::max<std::uint64_t>(1, Scaled(rows, static_cast<std::uint32_t>(Maximum()), lastTop_)));
  }

 private:
  // x * to / from, rounded to the nearest; x when both ranges are equal (or empty).
  static std::uint32_t Scaled(std::uint32_t x, std::uint32_t to, std::uint32_t from) {
    if (from == 0 || to == from) return x;
    return static_cast<std::uint32_t>((std::uint64_t{x} * to + from / 2) / from);
  }

  std::uint32_t lastTop_;
};

#endif
