// run_log.h - the log of a run: one line per planned change and per index the run keeps
// (run_log_format.h), each marked with the run's mark, written and put on stable storage before
// the records it names are written, so that every record a run changes, even one killed at any
// moment, is in its log.
//
// Its place: the file asked for, or else a new file vellamor-JJJJ-MM-TT_hh-mm-ss.csv (local time;
// "-2", "-3" ... before ".csv" when the name is taken) in $XDG_STATE_HOME/vellamor/ (unset, empty
// or relative: ~/.local/state/vellamor/), the directories created when missing, readable by the
// user only, as the log is. The undo writes to shared tables on a log's word, so a log must be
// the user's alone: a file asked for is a new one, or an existing whole log of this version that
// is a regular file of the user's, writable by nobody else (not a link, a FIFO, a device, an empty
// or anybody else's file), which is appended to without its header; an existing log folder must
// be the user's own directory, no link, writable by nobody else. What does not pass is refused
// when the log is made (before the run plans), with a message that says how to mend it; nothing
// is created before the first lines are recorded.
#ifndef VELLAMOR_APP_RUN_RUN_LOG_H
#define VELLAMOR_APP_RUN_RUN_LOG_H

#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "file_system.h"
#include "planned_changes.h"
#include "run_log_lines.h"

// An index the run keeps, as its line names it.
struct LoggedIndexOrder {
  std::string fileName;  // without the directory
  bool germanOrder;      // else bytes
};

class RunLog {
 public:
  // The log of a run over the table file `tableFile` (absolute, UTF-8) of the given character
  // type; `requestedFile` empty: a new file in the default place; `files`: where it is written.
  // Checks the place at once and raises an Exception (ERunLogError for a file that is no whole
  // log of this version) that says why it is refused and how to mend it.
  RunLog(std::string requestedFile, ace::FileSystem& files, const std::string& tableFile,
         bool oemTable);

  const std::string& FileName() const { return fileName_; }  // empty until created

  // The indexes the run keeps: their lines go with the first lines recorded.
  void NameIndexes(std::vector<LoggedIndexOrder> indexes) { indexes_ = std::move(indexes); }

  // Waits for what BeginRecording started, then appends a line for every change and puts them
  // on stable storage before it returns, creating the log first. A failure raises an Exception
  // naming the file (or directory) and the system's reason; nothing is written after it, so that
  // a torn line stays the log's last.
  void Record(const PlannedChanges& changes);
  // Records `changes` as Record does, on a thread of its own, so that the run meanwhile applies
  // the stretch before them; `changes` must stay as they are, and the lines count as durable
  // only, when WaitForRecorded has returned.
  void BeginRecording(const PlannedChanges& changes);
  // Waits for what BeginRecording started (nothing when none), raising its failure.
  void WaitForRecorded();

  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

 private:
  void RecordNow(const PlannedChanges& changes);
  void CheckRequested();
  void CheckDefaultDirectory(const std::string& directory);
  void Create();
  void CreateRequested();
  void CreateInDefaultPlace();
  void Append(std::string_view text);
  [[noreturn]] void RaiseWriteFailure(const ace::Status& failure);

  std::string requested_;
  ace::FileSystem& files_;
  std::string runMark_;
  RunLogLines lines_;
  std::vector<LoggedIndexOrder> indexes_;
  std::unique_ptr<ace::File> existing_;  // the whole log asked for, until the first lines
  std::string fileName_;
  std::unique_ptr<ace::File> file_;
  bool failed_ = false;
  std::string text_;  // the lines of the changes being recorded, its room kept
  std::thread recording_;
  std::exception_ptr recordingFailure_;
};

#endif
