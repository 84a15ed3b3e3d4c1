// run_log_reader.h - reads the log that a run writes (its format: run_log_format.h) from its
// start or from its end, a block at a time: memory does not grow with the log's length.
//
// The undo writes to shared tables on the log's word, so a log is taken only when all of it is
// exactly what the run writes: the BOM, the header line, then lines of four fields (an absolute
// table path, a record number from 1, the old and the new path), each ending in CR LF, quoted
// and escaped as run_log_format.h says. Lines are counted as a text editor counts them (a line
// break inside quotes counts), the header being line 1.
//
// Only a write that was killed leaves text after the log's last CR LF: an incomplete ("torn")
// last line. It is no error: the reader reports its number, leaves it out and takes the
// complete lines before it. It must still be the beginning of a line as the run writes one
// (no fault so far, at most four fields, no line break inside quotes); a file that is no more
// than the beginning of the BOM and the header (an empty file too) is a log whose first line is
// torn. Any other fault refuses the whole log.
#ifndef VELLAMOR_APP_RUN_RUN_LOG_READER_H
#define VELLAMOR_APP_RUN_RUN_LOG_READER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exceptions.h"
#include "run_files.h"

// One changed record as the log names it. Texts are UTF-8, as the run read and wrote them.
struct LoggedChange {
  std::string table;  // the table file's absolute path, as the run spelled it
  std::uint32_t recno = 0;
  std::string oldPath;
  std::string newPath;
  std::uint64_t line = 0;  // where its line begins in the log
};

// A log that cannot be read or is not a log as the run writes it. Message() names the file
// and, for a fault in the log, the line: "Protokoll <file>, Zeile <n>: <fault>".
class ERunLogError : public Exception {
 public:
  using Exception::Exception;
};

// What a whole log holds.
struct RunLogExtent {
  std::uint64_t changes = 0;   // complete lines after the header
  std::uint64_t tornLine = 0;  // the number of the incomplete last line; 0: the last line is whole
};

class RunLogReader {
 public:
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
  // A line longer than this is none that a run writes (two paths of the widest field, all
  // characters three bytes long, and the table's path, quoted, stay far below it); refusing
  // it keeps a line, whole or torn, from taking more memory.
  static constexpr std::size_t kLongestLine = std::size_t{1} << 20;

  // Opens the file `path` for reading; nothing is read yet. A file that cannot be opened
  // raises ERunLogError "Das Protokoll <path> kann nicht gelesen werden: <the system's
  // reason>", as does any later read that fails. `blockBytes` (at least 1) is how much is read
  // at a time, and about how long the pieces are that ReadBackward takes one at a time.
  explicit RunLogReader(std::string path, std::size_t blockBytes = kBlockBytes);
  ~RunLogReader();  // closes the file
  RunLogReader(const RunLogReader&) = delete;
  RunLogReader& operator=(const RunLogReader&) = delete;

  // Reads the log from its start to its end (as long as it is when the pass begins) and checks
  // all of it (see the top of this file); calls each (may be empty) for every complete line
  // after the header, in the log's order, with a change that is valid during the call only. A
  // fault raises ERunLogError, also after earlier lines were handed to each: a caller acts on
  // none of them before the pass returns. Remembers where about every blockBytes a line
  // begins, for ReadBackward (24 bytes each).
  RunLogExtent ReadForward(const std::function<void(const LoggedChange&)>& each = {});

  // Calls each for the complete lines that the last ReadForward found, last first, reading the
  // file from its end one piece of about blockBytes at a time; what was appended since is not
  // read. Needs a ReadForward that returned. When the file no longer holds those lines as they
  // were checked, raises ERunLogError, possibly after later lines were handed to each.
  void ReadBackward(const std::function<void(const LoggedChange&)>& each) const;

 private:
  // Where a line begins that ReadForward found, about every blockBytes.
  struct Piece {
    std::uint64_t offset;         // in the file
    std::uint64_t line;           // its number
    std::uint64_t changesBefore;  // complete lines after the header before it
  };
  std::uint64_t FileSize() const;
  // Appends to `text` up to `bytes` from the file at `offset`; the bytes read, 0 at its end.
  std::size_t ReadAt(std::uint64_t offset, std::size_t bytes, std::string& text) const;

  std::string path_;
  std::size_t blockBytes_;
  std::unique_ptr<ReadableFile> file_;
  std::vector<Piece> pieces_;
  std::uint64_t completeEnd_ = 0;  // where the last complete line ends
  std::uint64_t changes_ = 0;
  bool checked_ = false;  // ReadForward returned
};

// Raises ERunLogError unless the file `path` is a log of this program whose last line is whole:
// the BOM and the header there, only complete lines, every one as the run writes it (a log of
// the header alone passes; an empty file does not). The run calls it before it appends to an
// existing file, so that it appends neither to the table, nor to any other file, nor to a log
// whose last line is torn (its own first line would merge into that one, and neither could be
// undone). The message says that nothing is appended.
void CheckLogToAppendTo(const std::string& path);

#endif
