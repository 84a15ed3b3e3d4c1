// ntx_collation.h - the orders in which NTX keys stand (code page 850), and the UPPER() of each.
//
//  - kBytes: plain byte order, the default of Clipper-compatible programs. UPPER maps a-z only.
//  - kGerman: the order of the German sort module. Every byte keeps its place except Ä (0x8E)
//    right after A, Ö (0x99) after O, Ü (0x9A) after U, ä (0x84) after a, ö (0x94) after o,
//    ü (0x81) after u and ß (0xE1) after s; the other bytes from 0x80 up follow in byte order.
//    UPPER maps a-z and also ä ö ü to Ä Ö Ü.
// Both orders rank the bytes that neither moves alike, so keys without a moved byte stand in
// the same order under both.
#ifndef VELLAMOR_ENGINE_NTX_COLLATION_H
#define VELLAMOR_ENGINE_NTX_COLLATION_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ace::ntx {

enum class Collation { kBytes, kGerman };
constexpr int kCollationCount = 2;

// The rank of every byte (a permutation of 0..255) and the UPPER() map of one order; which bytes
// the German order moves.
struct CollationTables {
  std::uint8_t rank[256];
  std::uint8_t upper[256];
  bool moved[256];
};
// Made at compile time: a key comparison looks one up.
extern const CollationTables kByteOrderTables;
extern const CollationTables kGermanOrderTables;
inline const CollationTables& TablesOf(Collation collation) {
  return collation == Collation::kGerman ? kGermanOrderTables : kByteOrderTables;
}

// <0, 0, >0 as a sorts before, with or after b (both `length` bytes).
inline int CompareKeys(Collation collation, const std::uint8_t* a, const std::uint8_t* b,
                       std::size_t length) {
  if (collation == Collation::kBytes) return std::memcmp(a, b, length);
  // Equal bytes have equal ranks: only the first byte that differs is looked up. Paths share
  // long beginnings, so the search for it goes eight bytes at a time.
  static_assert(std::endian::native == std::endian::little);
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) {
      i += static_cast<std::size_t>(__builtin_ctzll(x ^ y)) / 8;  // little-endian: first byte
      break;
    }
  }
  for (; i < length; ++i) {
    if (a[i] != b[i]) {
      const std::uint8_t* rank = TablesOf(collation).rank;
      return int{rank[a[i]]} - int{rank[b[i]]};
    }
  }
  return 0;
}

// Whether the key holds a byte the German order moves: such keys may stand in another order
// under each collation.
bool HoldsMovedByte(const std::uint8_t* key, std::size_t length);
// Whether the key holds a byte from 0x80 up: orders other than these two (a French sort module,
// say) place such bytes elsewhere, while every order keeps the ASCII bytes in their byte order.
bool HoldsHighByte(const std::uint8_t* key, std::size_t length);

}  // namespace ace::ntx

#endif
