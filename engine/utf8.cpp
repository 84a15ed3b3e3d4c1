/*
 * Turns UTF-8 into code points and back, and builds case folding on the two directions. Read
 * judges the sequence at one position without moving; DecodeNext turns that verdict into a
 * character and an advance, following the caller's choice for malformed input. Decode and FoldCase
 * loop over DecodeNext until the text ends, which relies on each call moving the position by at
 * least one byte.
 */
#include "utf8.h"

#include <cstdint>

namespace utf8 {
namespace {

// The well-formed character at text[pos] and its length, or length 0 when there is none.
struct Sequence {
  char32_t ch = 0;
  std::size_t length = 0;    // 0: not well-formed
  std::size_t consumed = 1;  // the lead byte and the continuation bytes that followed it
};

// Requires pos < text.size(). The lead byte gives the top bits and each continuation byte adds
// six: E2 82 AC runs 0x2, 0x82, 0x20AC.
Sequence Read(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<std::uint8_t>(text[pos]);
  if (lead < 0x80) return {lead, 1, 1};
  std::size_t extra = 0;
  char32_t ch = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, ch = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, ch = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, ch = lead & 0x07, minimum = 0x10000;
  } else {
    // A continuation byte without a lead, or a lead from F8 up: length 0, one byte consumed.
    return {};
  }
  Sequence read;
  for (std::size_t k = 1; k <= extra; ++k) {
    if (pos + k >= text.size()) return read;
    const auto next = static_cast<std::uint8_t>(text[pos + k]);
    // The offending byte is not counted as consumed, so it is decoded next: in E2 82 41 two bytes
    // are consumed and the 'A' survives.
    if ((next & 0xC0) != 0x80) return read;
    ch = (ch << 6) | (next & 0x3F);
    read.consumed = k + 1;
  }
  // `minimum` refuses longer forms than needed: C0 80 yields 0, below 0x80. `consumed` already
  // spans the whole sequence here, so kReplace gives one U+FFFD for it.
  if (ch < minimum || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return read;
  return {ch, extra + 1, extra + 1};
}

}  // namespace

char32_t DecodeNext(std::string_view text, std::size_t& pos, Malformed malformed) {
  const Sequence read = Read(text, pos);
  if (read.length != 0) {
    pos += read.length;
    return read.ch;
  }
  if (malformed == Malformed::kKeepByte) return static_cast<std::uint8_t>(text[pos++]);
  pos += read.consumed;
  return kReplacement;
}

std::u32string Decode(std::string_view text, Malformed malformed) {
  std::u32string out;
  std::size_t pos = 0;
  while (pos < text.size()) out += DecodeNext(text, pos, malformed);
  return out;
}

void Append(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::string FoldCase(std::string_view text, Malformed malformed) {
  std::string out;
  // Only a starting size: a kept byte from 0x80 up is written as two bytes, U+FFFD as three.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t ch = DecodeNext(text, pos, malformed);
    // In both ranges the small letter lies 0x20 above the capital: U+00C4 becomes U+00E4. U+00DF
    // lies just outside and stays.
    const bool upper = (ch >= 'A' && ch <= 'Z') || (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7);
    Append(out, upper ? ch + 0x20 : ch);
  }
  return out;
}

}  // namespace utf8
