// run_log_lines.h - the lines of the run's log (their format: run_log_format.h), from the stored
// bytes of the records' paths.
#ifndef VELLAMOR_APP_RUN_RUN_LOG_LINES_H
#define VELLAMOR_APP_RUN_RUN_LOG_LINES_H

#include <string>
#include <string_view>

#include "planned_changes.h"

// The lines of the records of one table, their paths decoded from the stored bytes of the
// table's code page as TField::AsString decodes them.
class RunLogLines {
 public:
  RunLogLines(std::string_view tableFile, bool oemTable);  // tableFile: absolute, UTF-8

  // Appends a line for each record of `changes` to `text`.
  void Append(const PlannedChanges& changes, std::string& text);

 private:
  std::string tableField_;  // the table file as the first field of every line
  bool oemTable_;
  std::string path_;  // a path decoded, its room kept from record to record
};

#endif
