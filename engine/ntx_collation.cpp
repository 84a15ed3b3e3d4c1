/*
 * Builds both order tables at compile time and scans keys for bytes whose place depends on the
 * order. The German tables start as a copy of the byte-order ones and replace the ranks and three
 * UPPER pairs, so the moved flags are the same in both. The scans stop at the first hit, and an
 * empty key holds none.
 */
#include "ntx_collation.h"

namespace ace::ntx {
namespace {

struct Moved {
  std::uint8_t after;  // the ASCII letter it follows
  std::uint8_t byte;   // the code page 850 byte
};
constexpr Moved kGermanMoves[] = {{'A', 0x8E}, {'O', 0x99}, {'U', 0x9A}, {'a', 0x84},
                                  {'o', 0x94}, {'u', 0x81}, {'s', 0xE1}};
// ä ö ü to Ä Ö Ü, beside a-z, in the German UPPER().
constexpr std::uint8_t kGermanUpper[][2] = {{0x84, 0x8E}, {0x94, 0x99}, {0x81, 0x9A}};

constexpr CollationTables MakeBytes() {
  CollationTables t{};
  for (int b = 0; b < 256; ++b) {
    t.rank[b] = static_cast<std::uint8_t>(b);
    t.upper[b] = static_cast<std::uint8_t>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
  }
  for (const Moved& m : kGermanMoves) t.moved[m.byte] = true;
  return t;
}

constexpr CollationTables MakeGerman() {
  CollationTables t = MakeBytes();
  // Ranks are handed out without gaps: 'A' takes 65, 0x8E right behind it 66, 'B' 67, so the
  // result stays a permutation of 0 to 255.
  int next = 0;
  for (int b = 0; b < 256; ++b) {
    if (t.moved[b]) continue;
    t.rank[b] = static_cast<std::uint8_t>(next++);
    for (const Moved& m : kGermanMoves) {
      if (m.after == b) t.rank[m.byte] = static_cast<std::uint8_t>(next++);
    }
  }
  for (const auto& pair : kGermanUpper) t.upper[pair[0]] = pair[1];
  return t;
}

}  // namespace

constexpr CollationTables kByteOrderTables = MakeBytes();
constexpr CollationTables kGermanOrderTables = MakeGerman();

bool HoldsMovedByte(const std::uint8_t* key, std::size_t length) {
  const bool* moved = TablesOf(Collation::kBytes).moved;
  for (std::size_t i = 0; i < length; ++i) {
    if (moved[key[i]]) return true;
  }
  return false;
}

bool HoldsHighByte(const std::uint8_t* key, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (key[i] >= 0x80) return true;
  }
  return false;
}

}  // namespace ace::ntx
