// code_pages.h - the system's two code pages, ANSI (Windows 1252) and OEM (code page 850) as on
// a German Windows system, kept in this one place. The small static library `code_pages` serves
// the engine (OEM <-> ANSI for the fields of OEM tables) and the data set (ANSI <-> Unicode for
// the user interface).
//
// Names say which form of character data they hold: `ansi...` the ANSI bytes in which the engine's
// API passes it (and in which the data set and the run work), `file...` the bytes in the table's
// file: OEM 850 in an OEM table (`oem...`), the ANSI bytes themselves in an ANSI table.
//
// OEM <-> ANSI is a bijection, so that every byte of an OEM file comes back unchanged through the
// ANSI API. Characters that both pages hold map to each other. The 31 characters of 850 that 1252
// lacks (box drawing, blocks, dotless i, double low line) travel, in code order, in the 31 bytes
// 0x80-0x9F of 1252 other than 0x83 (f-hook, which 850 holds). Every byte of an OEM table's text
// therefore means a CP850 character: decode and encode it with AnsiTextToUnicode and
// UnicodeToAnsiText (oemTable = true), which go through that pairing, never with the plain 1252
// table.
#ifndef VELLAMOR_ENGINE_CODE_PAGES_H
#define VELLAMOR_ENGINE_CODE_PAGES_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace code_pages {

// Exact tables. Bytes that 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// control of the same value, as Windows does, so that both tables are total on bytes.
char16_t Cp1252ToUnicode(std::uint8_t byte);
std::optional<std::uint8_t> UnicodeToCp1252(char16_t ch);
char16_t Cp850ToUnicode(std::uint8_t byte);
std::optional<std::uint8_t> UnicodeToCp850(char16_t ch);

// The bijection described above; AnsiToOem(OemToAnsi(b)) == b for every byte.
std::uint8_t OemToAnsi(std::uint8_t oem);
std::uint8_t AnsiToOem(std::uint8_t ansi);

// The meaning of one byte of ANSI text at the engine API, for a table of the given kind.
char16_t AnsiTextToUnicode(std::uint8_t ansi, bool oemTable);
// The ANSI byte for a character, or nothing when the table's code page cannot store it.
std::optional<std::uint8_t> UnicodeToAnsiText(char16_t ch, bool oemTable);

// How many of the first `length` bytes are ASCII (below 0x80), sixteen or eight at a time. ASCII
// is itself in both code pages and in UTF-8, and paths are mostly ASCII, so converters copy such
// runs whole instead of byte by byte.
inline std::size_t AsciiPrefixLength(const void* data, std::size_t length) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t i = 0;
#ifdef __SSE2__
  // The high bits of sixteen bytes in one instruction, bit n for byte n.
  for (; i + 16 <= length; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
    if (high != 0) return i + static_cast<std::size_t>(std::countr_zero(high));
  }
#endif
  for (; i + 8 <= length; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    const std::uint64_t high = word & 0x8080808080808080ULL;
    if (high == 0) continue;
    // The first byte in memory with its high bit set: the lowest one on a little-endian machine.
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(high)
                                                               : std::countl_zero(high);
    return i + static_cast<std::size_t>(bit / 8);
  }
  while (i < length && bytes[i] < 0x80) ++i;
  return i;
}

// Replaces each byte above ASCII in `bytes` by its image in `map` (256 bytes); ASCII stands for
// itself in both code pages. Sixteen bytes are looked at in one instruction, and only the few
// above ASCII are touched.
inline void MapAboveAscii(std::uint8_t* bytes, std::size_t length, const std::uint8_t* map) {
  std::size_t i = 0;
#ifdef __SSE2__
  for (; i + 16 <= length; i += 16) {
    auto high = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i))));
    for (; high != 0; high &= high - 1) {
      std::uint8_t& byte = bytes[i + static_cast<std::size_t>(std::countr_zero(high))];
      byte = map[byte];
    }
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= length; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, sizeof word);
      // The high bit of byte n is bit 8n + 7 of the word.
      for (std::uint64_t high = word & 0x8080808080808080ULL; high != 0; high &= high - 1) {
        std::uint8_t& byte = bytes[i + static_cast<std::size_t>(std::countr_zero(high)) / 8];
        byte = map[byte];
      }
    }
  }
  for (; i < length; ++i) {
    if (bytes[i] >= 0x80) bytes[i] = map[bytes[i]];
  }
}

}  // namespace code_pages

#endif
