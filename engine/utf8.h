// utf8.h - the one UTF-8 encoder and decoder, in the `code_pages` library beside the code pages,
// for the engine, the data-set layer and the test support alike.
//
// Well-formed means shortest form, no surrogates, nothing past U+10FFFF. What a sequence that is
// not well-formed decodes as is the caller's choice (Malformed): the engine matches file names,
// where two different names must never decode alike, so it keeps each such byte as itself; the
// data-set layer decodes the user's text, where U+FFFD names the fault.
#ifndef VELLAMOR_ENGINE_UTF8_H
#define VELLAMOR_ENGINE_UTF8_H

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

enum class Malformed {
  kKeepByte,  // the lead byte stands for itself (U+0000-U+00FF); decoding goes on after it
  kReplace,   // U+FFFD; decoding goes on after the bytes that belonged to the sequence
};

// Decodes the character at text[pos] (pos < text.size()) and moves pos past it.
char32_t DecodeNext(std::string_view text, std::size_t& pos, Malformed malformed);
// All characters of `text`.
std::u32string Decode(std::string_view text, Malformed malformed);

// Appends the UTF-8 form of `ch` (at most U+10FFFF) to `out`.
void Append(std::string& out, char32_t ch);

// Lower-cases ASCII letters and the Latin-1 capitals U+00C0-U+00DE other than U+00D7 (the
// multiplication sign): all the letters of DBF field names and the case that table file names
// are matched without. The rest of the text is kept, re-encoded as `malformed` decodes it.
std::string FoldCase(std::string_view text, Malformed malformed);

}  // namespace utf8

#endif
