// run_log_format.cpp - the kinds, the marks, the escapes and a field's quotes, written and read.
#include "run_log_format.h"

#include <cstring>

#include "byte_scan.h"

namespace run_log_format {
namespace {

// ";", '"', CR and LF make a field need quotes; a run writes two paths for every record it
// changes.
bool NeedsQuotes(std::string_view text) { return byte_scan::Holds<';', '"', '\r', '\n'>(text, 0); }

// The bytes at which an unquoted field ends (a quote there is a fault).
bool IsFieldEnd(char c) { return c == kSeparator || c == '\r' || c == '\n' || c == kQuote; }

constexpr const char* kLoneLineBreak = "ein Zeilenende ohne CR LF oder ein einzelnes CR";

// The pictures of the control characters, U+2400 to U+241F and U+2421, are E2 90 80 to E2 90
// 9F and E2 90 A1 in UTF-8.
constexpr char kPictureLead = '\xE2';
constexpr char kPictureSecond = '\x90';
constexpr unsigned char kDeletePicture = 0xA1;

// The end mark at text[at], after a field's text.
FieldRead EndMarkAt(std::string_view text, std::size_t at, std::string& field) {
  if (at == text.size()) return {};
  if (text[at] == kSeparator) {
    if (field.starts_with(kFormulaEscape)) field.erase(0, 1);
    return {FieldEnd::kSeparator, at + 1};
  }
  if (text[at] == '\r') {
    if (at + 1 == text.size()) return {};  // cut between CR and LF
    if (text[at + 1] == '\n') {
      if (field.starts_with(kFormulaEscape)) field.erase(0, 1);
      return {FieldEnd::kLineEnd, at + 2};
    }
  }
  if (text[at] == '\r' || text[at] == '\n') return {FieldEnd::kFault, at, kLoneLineBreak};
  return {FieldEnd::kFault, at,
          "nach dem schließenden Anführungszeichen folgt weder \";\" noch das Zeilenende"};
}

bool IsDigits(std::string_view text, std::size_t from, std::size_t to, bool hex) {
  for (std::size_t i = from; i < to; ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::string_view KindWord(LineKind kind) {
  switch (kind) {
    case LineKind::kPlanned:
      return "geplant";
    case LineKind::kCorrected:
      return "korrigiert";
    case LineKind::kIndex:
      break;
  }
  return "Index";
}

std::optional<LineKind> KindOfWord(std::string_view word) {
  for (const LineKind kind : {LineKind::kPlanned, LineKind::kCorrected, LineKind::kIndex}) {
    if (word == KindWord(kind)) return kind;
  }
  return std::nullopt;
}

bool IsRunMark(std::string_view text) {
  return text.size() == kRunMarkLength && IsDigits(text, 0, 8, false) && text[8] == '-' &&
         IsDigits(text, 9, 15, false) && text[15] == '-' && IsDigits(text, 16, 24, true);
}

bool HoldsControlCharacter(std::string_view text) { return byte_scan::Holds<'\x7F'>(text, 0x20); }

void AppendEscaped(std::string& out, std::string_view utf8) {
  if (!HoldsControlCharacter(utf8)) {
    out.append(utf8);
    return;
  }
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
      continue;
    }
    out += kPictureLead;
    out += kPictureSecond;
    out += static_cast<char>(byte == 0x7F ? kDeletePicture : 0x80 + byte);
  }
}

void Unescape(std::string& text) {
  std::size_t at = text.find(kPictureLead);
  if (at == std::string::npos) return;
  std::size_t out = at;
  while (at < text.size()) {
    if (text[at] == kPictureLead && at + 2 < text.size() && text[at + 1] == kPictureSecond) {
      const auto third = static_cast<unsigned char>(text[at + 2]);
      if (third >= 0x80 && third <= 0x9F) {
        text[out++] = static_cast<char>(third - 0x80);
        at += 3;
        continue;
      }
      if (third == kDeletePicture) {
        text[out++] = '\x7F';
        at += 3;
        continue;
      }
    }
    text[out++] = text[at++];
  }
  text.resize(out);
}

bool NeedsFormulaEscape(std::string_view text) {
  if (text.empty()) return false;
  switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
    case kFormulaEscape:
      return true;
    default:
      return false;
  }
}

void AppendField(std::string& line, std::string_view text) {
  const bool escaped = NeedsFormulaEscape(text);
  if (!NeedsQuotes(text)) {
    if (escaped) line += kFormulaEscape;
    line.append(text);
    return;
  }
  line += kQuote;
  if (escaped) line += kFormulaEscape;
  for (const char c : text) {
    if (c == kQuote) line += kQuote;
    line += c;
  }
  line += kQuote;
}

FieldRead ReadField(std::string_view text, std::size_t at, std::string& field) {
  field.clear();
  if (at == text.size() || text[at] != kQuote) {
    // A loop of compares: find_first_of looks every byte up in its set with a call of its own.
    std::size_t stop = at;
    while (stop < text.size() && !IsFieldEnd(text[stop])) ++stop;
    field.append(text.substr(at, stop - at));
    if (stop < text.size() && text[stop] == kQuote) {
      return {FieldEnd::kFault, stop,
              "ein Anführungszeichen in einem Feld, das nicht in Anführungszeichen steht"};
    }
    return EndMarkAt(text, stop, field);
  }
  for (std::size_t from = at + 1;;) {
    const std::size_t quote = text.find(kQuote, from);
    if (quote == std::string_view::npos) return {};
    field.append(text.substr(from, quote - from));
    // A doubled quote stands for one; a quote at the text's end may be the first of two.
    if (quote + 1 == text.size()) return {};
    if (text[quote + 1] != kQuote) return EndMarkAt(text, quote + 1, field);
    field += kQuote;
    from = quote + 2;
  }
}

}  // namespace run_log_format
