// run_log_format.cpp - a field's escape and quotes.
#include "run_log_format.h"

#include "byte_scan.h"

namespace run_log_format {
namespace {

// ";", '"', CR and LF make a field need quotes; a run writes two paths for every record it
// changes.
bool NeedsQuotes(std::string_view text) { return byte_scan::Holds<';', '"', '\r', '\n'>(text, 0); }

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

void TakeOffFormulaEscape(std::string& field) {
  if (!field.empty() && field.front() == kFormulaEscape) field.erase(0, 1);
}

}  // namespace run_log_format
