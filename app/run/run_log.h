// run_log.h - the log of a run: one line per changed record (run_log_lines.h), written on a
// thread of its own (run_log_writer.h), so that a record costs the run only the copies of its
// path's stored bytes.
//
// Its place: the file asked for (an existing log is appended to, its header not written again),
// else a new file vellamor-JJJJ-MM-TT_hh-mm-ss.csv (local time; "-2", "-3" ... before ".csv"
// when the name is taken) in $XDG_STATE_HOME/vellamor/ (unset or empty: ~/.local/state/vellamor/),
// the directory created when missing. Nothing is created, and no thread started, before Create.
#ifndef VELLAMOR_APP_RUN_RUN_LOG_H
#define VELLAMOR_APP_RUN_RUN_LOG_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class RunLogWriter;

class RunLog {
 public:
  explicit RunLog(std::string requestedFile);  // empty: a new file in the default place
  // Writes what was appended, puts it on stable storage and closes a created log, reporting
  // nothing (a failed run's way out).
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  const std::string& FileName() const { return fileName_; }  // empty until created

  // Creates the log for the table file `tableFile` (absolute, UTF-8) of the given character
  // type: BOM and header written before it returns. Nothing when already created. A failure
  // raises an Exception naming the file (or directory) and the system's reason.
  void Create(const std::string& tableFile, bool oemTable);
  // A line for a saved record, from its path's stored bytes before and after; needs Create.
  // Raises when an earlier line could not be written.
  void Append(std::uint32_t recno, std::string_view oldStored, std::string_view newStored);
  // Writes what was appended and puts it on stable storage (fsync); nothing before Create.
  // Raises.
  void Flush();

 private:
  [[noreturn]] void RaiseWriteFailure(int error) const;

  std::string requested_;
  std::string fileName_;
  std::unique_ptr<RunLogWriter> writer_;
};

#endif
