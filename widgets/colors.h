// colors.h - colours stored as Windows colour values (low byte red, then green, then blue).
#ifndef VELLAMOR_WIDGETS_COLORS_H
#define VELLAMOR_WIDGETS_COLORS_H

#include <QColor>
#include <cstdint>

using TColor = std::uint32_t;

inline QColor ToQColor(TColor color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

#endif
