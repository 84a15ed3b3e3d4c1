// run_log_lines.h - the lines of one run's log (their format: run_log_format.h), from the ANSI
// bytes of the records' paths and from the indexes the run keeps.
#ifndef VELLAMOR_APP_RUN_RUN_LOG_LINES_H
#define VELLAMOR_APP_RUN_RUN_LOG_LINES_H

#include <string>
#include <string_view>

#include "planned_changes.h"

// The lines of one run over one table, its paths decoded from their ANSI bytes as
// TField::DecodeText decodes them.
class RunLogLines {
 public:
  // tableFile: absolute, UTF-8; runMark: as run_log_format::IsRunMark takes it.
  RunLogLines(std::string_view tableFile, bool oemTable, std::string_view runMark);

  // Appends a line for each record of `changes` to `text`, "geplant" or "korrigiert".
  void AppendChanges(const PlannedChanges& changes, std::string& text);
  // Appends the line of an index the run keeps: its file's name (without the directory) and
  // the order of its keys, "deutsch" or "bytes".
  void AppendIndex(std::string_view indexFile, std::string_view orderWord, std::string& text);

 private:
  void AppendStart(std::string_view kindWord, std::string& text) const;
  void AppendPath(std::string_view ansiBytes, std::string& text);

  std::string start_;       // the mark and the separator after it, for every line
  std::string tableField_;  // the table file as the third field of every line
  bool oemTable_;
  std::string path_;     // a path decoded, its room kept from record to record
  std::string escaped_;  // the same, its control characters escaped
};

#endif
