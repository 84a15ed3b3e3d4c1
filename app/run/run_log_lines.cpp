// run_log_lines.cpp - a log line per record or index, the escapes and quotes a field needs.
#include "run_log_lines.h"

#include <charconv>
#include <cstdint>

#include "ansi_text.h"
#include "run_log_format.h"

using run_log_format::AppendField;
using run_log_format::kSeparator;

// Turns planned changes and kept indexes into CSV lines at the end of the caller's buffer, which
// is not cleared here. The run mark and table path are encoded once, on construction, and
// AppendStart copies them into each line. AppendPath converts a record's two paths through member
// buffers, so calls on one object must not overlap.
RunLogLines::RunLogLines(std::string_view tableFile, bool oemTable, std::string_view runMark)
    : oemTable_(oemTable) {
  AppendField(start_, runMark);
  start_ += kSeparator;
  std::string escaped;
  run_log_format::AppendEscaped(escaped, tableFile);
  AppendField(tableField_, escaped);
}

void RunLogLines::AppendStart(std::string_view kindWord, std::string& text) const {
  text += start_;
  text.append(kindWord);
  text += kSeparator;
  text += tableField_;
  text += kSeparator;
}

// Control characters become pictures before AppendField looks at the text, so a leading TAB goes
// out as E2 90 89 and gets no formula escape.
void RunLogLines::AppendPath(std::string_view ansiBytes, std::string& text) {
  path_.clear();
  ansi_text::AppendUtf8(path_, ansiBytes, oemTable_);
  if (!run_log_format::HoldsControlCharacter(path_)) {
    AppendField(text, path_);
    return;
  }
  escaped_.clear();
  run_log_format::AppendEscaped(escaped_, path_);
  AppendField(text, escaped_);
}

void RunLogLines::AppendChanges(const PlannedChanges& changes, std::string& text) {
  changes.ForEach([&](const PlannedChanges::Record& record) {
    AppendStart(KindWord(record.corrects ? run_log_format::LineKind::kCorrected
                                         : run_log_format::LineKind::kPlanned),
                text);
    char number[16];
    // to_chars writes no terminating NUL, so the end pointer it returns bounds the digits.
    text.append(number, std::to_chars(number, number + sizeof number, record.recno).ptr);
    text += kSeparator;
    AppendPath(record.oldAnsi, text);
    text += kSeparator;
    AppendPath(record.newAnsi, text);
    text += run_log_format::kLineEnd;
  });
}

void RunLogLines::AppendIndex(std::string_view indexFile, std::string_view orderWord,
                              std::string& text) {
  AppendStart(KindWord(run_log_format::LineKind::kIndex), text);
  // AppendStart already ended with a separator, so this second one leaves the record field empty:
  // mark;Index;table;;file;bytes.
  text += kSeparator;  // no record
  std::string escaped;
  run_log_format::AppendEscaped(escaped, indexFile);
  AppendField(text, escaped);
  text += kSeparator;
  text.append(orderWord);
  text += run_log_format::kLineEnd;
}
