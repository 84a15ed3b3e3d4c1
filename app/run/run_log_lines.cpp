// run_log_lines.cpp - a log line per record, the quoting a field needs.
#include "run_log_lines.h"

#include <charconv>
#include <cstdint>

#include "ansi_text.h"
#include "run_log_format.h"

using run_log_format::AppendField;

RunLogLines::RunLogLines(std::string_view tableFile, bool oemTable) : oemTable_(oemTable) {
  AppendField(tableField_, tableFile);
}

void RunLogLines::Append(const PlannedChanges& changes, std::string& text) {
  changes.ForEach([&](const PlannedChanges::Record& record) {
    text += tableField_;
    text += run_log_format::kSeparator;
    char number[16];
    text.append(number, std::to_chars(number, number + sizeof number, record.recno).ptr);
    for (const std::string_view stored : {record.oldStored, record.newStored}) {
      text += run_log_format::kSeparator;
      path_.clear();
      ansi_text::AppendUtf8(path_, stored, oemTable_);
      AppendField(text, path_);
    }
    text += run_log_format::kLineEnd;
  });
}
