// run_log_lines.cpp - a log line per record, the quoting a field needs.
#include "run_log_lines.h"

#include <charconv>
#include <cstdint>

#include "ansi_text.h"
#include "byte_scan.h"

namespace {

// ";", '"', CR and LF make a field need quotes; a run writes two paths for every record it
// changes.
bool NeedsQuotes(std::string_view text) { return byte_scan::Holds<';', '"', '\r', '\n'>(text, 0); }

// A field as the line holds it.
void AppendField(std::string& line, std::string_view text) {
  if (!NeedsQuotes(text)) {
    line.append(text);
    return;
  }
  line += '"';
  for (char c : text) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

}  // namespace

RunLogLines::RunLogLines(std::string_view tableFile, bool oemTable) : oemTable_(oemTable) {
  AppendField(tableField_, tableFile);
}

void RunLogLines::Append(const RunLogChunk& chunk, std::string& text) {
  chunk.ForEach([&](const RunLogChunk::Record& record) {
    text += tableField_;
    text += ';';
    char number[16];
    text.append(number, std::to_chars(number, number + sizeof number, record.recno).ptr);
    for (const std::string_view stored : {record.oldStored, record.newStored}) {
      text += ';';
      path_.clear();
      ansi_text::AppendUtf8(path_, stored, oemTable_);
      AppendField(text, path_);
    }
    text += "\r\n";
  });
}
