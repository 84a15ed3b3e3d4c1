// log_file.h - the run's one door to the files its log is written to, so that a test can stand
// in for the system (a full disk, the order of writes) and another system can have its own.
#ifndef VELLAMOR_APP_RUN_LOG_FILE_H
#define VELLAMOR_APP_RUN_LOG_FILE_H

#include <memory>
#include <string>
#include <string_view>

// A log file open for appending. Every call returns 0 or the system's errno.
class LogFile {
 public:
  virtual ~LogFile() = default;
  // Writes the whole of `bytes` at the end of the file, short writes continued.
  virtual int Append(std::string_view bytes) = 0;
  // Puts what was appended on stable storage; for a file this process created, its directory
  // entry too (once), so that the file is found after a power cut.
  virtual int Sync() = 0;
};

class LogFiles {
 public:
  virtual ~LogFiles() = default;
  // Opens `path` (UTF-8) for appending: a new file, readable by its owner only, that must not
  // exist yet (EEXIST when it does) when `create`; else an existing file. Nothing and the errno
  // in *error when it cannot.
  virtual std::unique_ptr<LogFile> Open(const std::string& path, bool create, int* error) = 0;
  // Creates the directory `path`, readable by its owner only; 0, EEXIST when it exists, or the
  // errno.
  virtual int CreateDirectory(const std::string& path) = 0;
};

// The system's files.
LogFiles& SystemLogFiles();

#endif
