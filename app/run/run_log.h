// run_log.h - the log of a run: one CSV line per changed record, as German spreadsheets read it
// (UTF-8 with BOM, ";" between fields, CR LF, the header line "Tabelle;Satz;Alt;Neu"; a field
// holding ";", '"', CR or LF in double quotes with inner quotes doubled).
//
// Its place: the file asked for (an existing log is appended to, its header not written again),
// else a new file vellamor-JJJJ-MM-TT_hh-mm-ss.csv (local time; "-2", "-3" ... before ".csv"
// when the name is taken) in $XDG_STATE_HOME/vellamor/ (unset or empty: ~/.local/state/vellamor/),
// the directory created when missing. Nothing is created before Create.
#ifndef VELLAMOR_APP_RUN_RUN_LOG_H
#define VELLAMOR_APP_RUN_RUN_LOG_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

class RunLog {
 public:
  explicit RunLog(std::string requestedFile);  // empty: a new file in the default place
  ~RunLog();  // flushes and closes a created log, reporting nothing (a failed run's way out)
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  bool Created() const { return file_ != nullptr; }
  const std::string& FileName() const { return fileName_; }  // empty until created

  // Creates the log for the table file `tableFile` (absolute, UTF-8): BOM and header written
  // and flushed. Nothing when already created. A failure raises an Exception naming the file
  // (or directory) and the system's reason.
  void Create(const std::string& tableFile);
  // One line for a saved record; needs Create. A refused write raises.
  void Append(std::uint32_t recno, std::string_view oldPath, std::string_view newPath);
  // Puts what was appended on stable storage (fflush + fsync); nothing before Create. Raises.
  void Flush();

 private:
  [[noreturn]] void RaiseWriteFailure(int error) const;
  void Write(std::string_view text);
  // Hands what was appended so far to the disk without waiting for it, so that the fsync
  // before "fertig" finds little left to write.
  void StartWriteBack();

  std::string requested_;
  std::string tableField_;  // the table file as the first field of every line
  std::string line_;
  std::size_t unsynced_ = 0;  // bytes appended since the last StartWriteBack
  std::string fileName_;
  std::unique_ptr<char[]> buffer_;  // the stream's; lives until the stream is closed
  std::FILE* file_ = nullptr;
};

#endif
