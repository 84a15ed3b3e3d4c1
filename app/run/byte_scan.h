// byte_scan.h - whether a text holds certain ASCII bytes, sixteen or eight bytes at a time: the run
// checks the paths of every record it changes, for control characters and for the bytes that make a
// log field need quotes.
#ifndef VELLAMOR_APP_RUN_BYTE_SCAN_H
#define VELLAMOR_APP_RUN_BYTE_SCAN_H

#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace byte_scan {

namespace detail {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

template <char... kEqual>
bool WordHolds(const char* at, std::uint8_t below) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  const std::uint64_t borrows =
      (word - below * kOnes) |
      (((word ^ (static_cast<std::uint8_t>(kEqual) * kOnes)) - kOnes) | ... | 0);
  return (borrows & ~word & kHighBits) != 0;
}

#ifdef __SSE2__
// Below `below` is "the unsigned minimum with below - 1 is the byte".
template <char... kEqual>
bool BlockHolds(const char* at, std::uint8_t below) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  __m128i found =
      below == 0
          ? _mm_setzero_si128()
          : _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(static_cast<char>(below - 1))), block);
  ((found = _mm_or_si128(found, _mm_cmpeq_epi8(block, _mm_set1_epi8(kEqual)))), ...);
  return _mm_movemask_epi8(found) != 0;
}
#endif

}  // namespace detail

// True when a byte of `text` is below `below` (at most 0x80; 0 for none) or equal to one of
// kEqual (ASCII bytes). A word is tested whole with the classic test for a byte below n,
// (word - n * 0x01..01) & ~word & 0x80..80, which is exact for "any byte": below `below` on the
// word itself, below 1 on the word XOR each byte wanted (whose high bits are the word's). The
// rest after the last whole block or word is tested as the block or word that ends the text,
// again over bytes already seen, which changes nothing for "any byte".
template <char... kEqual>
bool Holds(std::string_view text, std::uint8_t below) {
  const char* data = text.data();
  const std::size_t size = text.size();
#ifdef __SSE2__
  if (size >= 16) {
    for (std::size_t i = 0; i + 16 <= size; i += 16) {
      if (detail::BlockHolds<kEqual...>(data + i, below)) return true;
    }
    return size % 16 != 0 && detail::BlockHolds<kEqual...>(data + size - 16, below);
  }
#endif
  if (size >= 8) {
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
      if (detail::WordHolds<kEqual...>(data + i, below)) return true;
    }
    return size % 8 != 0 && detail::WordHolds<kEqual...>(data + size - 8, below);
  }
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<std::uint8_t>(data[i]);
    if (byte < below || ((byte == static_cast<std::uint8_t>(kEqual)) || ...)) return true;
  }
  return false;
}

}  // namespace byte_scan

#endif
