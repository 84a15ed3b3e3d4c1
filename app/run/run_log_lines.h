// run_log_lines.h - the text of the run's log, as German spreadsheets read it: UTF-8 with BOM,
// the header line "Tabelle;Satz;Alt;Neu", then one line per changed record (table file, record
// number, path before, path after); ";" between fields, CR LF at each line's end, a field
// holding ";", '"', CR or LF in double quotes with inner quotes doubled. The log's reader
// (run_log_reader.h) and the undo rely on these bytes.
#ifndef VELLAMOR_APP_RUN_RUN_LOG_LINES_H
#define VELLAMOR_APP_RUN_RUN_LOG_LINES_H

#include <string>
#include <string_view>

#include "run_log_chunk.h"

// What a new log begins with: the BOM and the header line.
inline constexpr std::string_view kRunLogHeader = "\xEF\xBB\xBFTabelle;Satz;Alt;Neu\r\n";

// The lines of the records of one table, their paths decoded from the stored bytes of the
// table's code page as TField::AsString decodes them.
class RunLogLines {
 public:
  RunLogLines(std::string_view tableFile, bool oemTable);  // tableFile: absolute, UTF-8

  // Appends a line for each record of `chunk` to `text`.
  void Append(const RunLogChunk& chunk, std::string& text);

 private:
  std::string tableField_;  // the table file as the first field of every line
  bool oemTable_;
  std::string path_;  // a path decoded, its room kept from record to record
};

#endif
