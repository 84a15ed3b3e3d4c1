// run_log_reader.h - reads the log that a run writes (run_log.h).
//
// The log is UTF-8 with a BOM, its lines end in CR LF and its fields are separated by ";". A
// field that holds ";", a quote, CR or LF stands in double quotes, with inner quotes doubled. The
// header line "Tabelle;Satz;Alt;Neu" comes first, then one line per changed record.
#ifndef VELLAMOR_APP_RUN_RUN_LOG_READER_H
#define VELLAMOR_APP_RUN_RUN_LOG_READER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exceptions.h"

// One changed record as the log names it. Texts are UTF-8, as the run read and wrote them.
struct LoggedChange {
  std::string table;  // the table file's absolute path
  std::uint32_t recno = 0;
  std::string oldPath;
  std::string newPath;
  std::uint32_t line = 0;  // where its line begins in the log, from 1 (the header is line 1)
};

// A log that cannot be read or is not a log as the run writes it. Message() names the file
// and, for a malformed line, its number.
class ERunLogError : public Exception {
 public:
  using Exception::Exception;
};

// The changes of the log's text `bytes` (the whole file), in the log's order. `logName` names
// the log in errors. The undo writes to a shared table on the log's word, so a text that is not
// exactly what the run writes (the BOM or the header missing, a line not ending in CR LF - as
// the last line of a log cut short does -, a field count other than four, a record number that
// is not one, a quote out of place) raises ERunLogError naming the line and the fault.
std::vector<LoggedChange> ParseRunLog(std::string_view bytes, const std::string& logName);

// Reads the file `path` and parses it; a file that cannot be read raises ERunLogError with the
// system's reason.
std::vector<LoggedChange> ReadRunLog(const std::string& path);

// Raises ERunLogError unless the file `path` is a log of this tool (BOM, header) whose every
// line, the last one included, is whole: a run appends only to such a log.
void CheckLogToAppendTo(const std::string& path);

#endif
