// record_bar_scale.h - the grid's record scroll bar over any record count a DBF header can hold
// (up to 2^32 - 1) in a QScrollBar's int range: one bar step per record while the top records
// fit, beyond that a linear scale whose ends are the first and the last top record.
#ifndef VELLAMOR_WIDGETS_RECORD_BAR_SCALE_H
#define VELLAMOR_WIDGETS_RECORD_BAR_SCALE_H

#include <algorithm>
#include <climits>
#include <cstdint>

class RecordBarScale {
 public:
  // lastTop: the highest record that can stand at the top (at least 1); the bar runs 1 .. Maximum().
  explicit RecordBarScale(std::uint32_t lastTop = 1) : lastTop_(std::max<std::uint32_t>(lastTop, 1)) {}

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
    return static_cast<int>(std::max<std::uint64_t>(
        1, Scaled(rows, static_cast<std::uint32_t>(Maximum()), lastTop_)));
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
