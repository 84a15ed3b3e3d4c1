/*
 * Computes a line height from the font's raw tables, falling back to Qt's height when they are too
 * short or give zero units per em.
 */
#include "text_metrics.h"

#include <QByteArray>
#include <QFont>
#include <QFontMetrics>
#include <QRawFont>
#include <QtEndian>
#include <algorithm>

namespace {

// OpenType numbers are big-endian; the caller checks the table's length first.
quint16 ReadU16(const QByteArray& table, int offset) {
  return qFromBigEndian<quint16>(table.constData() + offset);
}

// Offsets in the OpenType tables.
constexpr int kHeadUnitsPerEm = 18;
constexpr int kOs2WinAscent = 74;
constexpr int kOs2WinDescent = 76;

}  // namespace

int DesignTextHeight(const QFont& font) {
  const int qtHeight = QFontMetrics(font).height();
  const QRawFont raw = QRawFont::fromFont(font);
  const QByteArray head = raw.fontTable("head");
  const QByteArray os2 = raw.fontTable("OS/2");
  // A missing table comes back empty and fails this check too.
  if (head.size() < kHeadUnitsPerEm + 2 || os2.size() < kOs2WinDescent + 2) return qtHeight;
  const int unitsPerEm = ReadU16(head, kHeadUnitsPerEm);
  if (unitsPerEm == 0) return qtHeight;
  // At 11 pixels and 2048 units per em, an ascent of 2000 gives 11 and a descent of 450 gives 2,
  // together 13.
  const double scale = raw.pixelSize() / unitsPerEm;
  const int ascent = qRound(ReadU16(os2, kOs2WinAscent) * scale);
  const int descent = qRound(ReadU16(os2, kOs2WinDescent) * scale);
  return std::max(ascent + descent, qtHeight);
}
