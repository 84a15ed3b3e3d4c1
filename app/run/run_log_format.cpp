// run_log_format.cpp - a field's escape and quotes, written and read.
#include "run_log_format.h"

#include "byte_scan.h"

namespace run_log_format {
namespace {

// ";", '"', CR and LF make a field need quotes; a run writes two paths for every record it
// changes.
bool NeedsQuotes(std::string_view text) { return byte_scan::Holds<';', '"', '\r', '\n'>(text, 0); }

// The bytes at which an unquoted field ends (a quote there is a fault).
bool IsFieldEnd(char c) { return c == kSeparator || c == '\r' || c == '\n' || c == kQuote; }

constexpr const char* kLoneLineBreak = "ein Zeilenende ohne CR LF oder ein einzelnes CR";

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
  if (text[at] == '\r' || text[at] == '\n') return {FieldEnd::kFault, 0, kLoneLineBreak};
  return {FieldEnd::kFault, 0,
          "nach dem schließenden Anführungszeichen folgt weder \";\" noch das Zeilenende"};
}

}  // namespace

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
      return {FieldEnd::kFault, 0,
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
