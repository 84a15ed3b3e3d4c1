// run_log_reader.h - reads the log that runs write (its format: run_log_format.h), of either
// version, from its start or from its end, a block at a time: memory does not grow with the
// log's length.
//
// A file is a log when it begins with the BOM and one of the two header lines; anything else is
// refused whole. After the header, every line is taken that is exactly what a run writes
// (quoted and escaped as run_log_format.h says, its fields valid: a mark and a kind, an absolute
// table path, a record number from 1, the paths; an index line's file and order). Lines are
// counted as a text editor counts them, the header being line 1.
//
// What a run writes can be damaged in two ways, and the reader does what it can with each:
//   - A write that was killed or met a full disk leaves the beginning of a line. At the log's
//     end, after its last CR LF, that is the "torn" last line: reported by number and left out;
//     its changes were never made (each stretch of lines is on disk before its records are
//     written). It must still look like the beginning of a line (no fault so far, no more fields
//     than a line has, no line break inside quotes); a file that is no more than the beginning of
//     the BOM and the header (an empty file too) is a log whose first line is torn.
//   - Within the log (two runs appending to one log, one of them killed), such a fragment runs
//     into the next run's line, and any other line may have been damaged by hand. Such a line is
//     "skipped": named with its number and the fault, and left out. In a log of this version the
//     line that a fragment ran into is found by its run's mark and taken; a fault ends at the
//     line's end, as no field holds a line break. In the first version's logs quotes may hold a
//     line break, so a skipped line ends at the first line break after its fault, and a last line
//     cut short inside quotes that hold a line break is skipped too (it might be a stray quote
//     hiding the lines after it).
#ifndef VELLAMOR_APP_RUN_RUN_LOG_READER_H
#define VELLAMOR_APP_RUN_RUN_LOG_READER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exceptions.h"
#include "file_system.h"

enum class RunLogVersion {
  kFirst,   // Tabelle;Satz;Alt;Neu: the paths as text up to their first NUL, no marks
  kMarked,  // Lauf;Art;Tabelle;Satz;Alt;Neu
};

// One changed record as the log names it. Texts are UTF-8, as the run read and wrote them.
struct LoggedChange {
  std::string run;        // the run's mark; empty in a log of the first version
  bool corrects = false;  // "korrigiert": replaces the same run's line before it for the record
  std::string table;      // the table file's absolute path, as the run spelled it
  std::uint32_t recno = 0;
  // The field before and after: in a log of this version its bytes (without the blanks that pad
  // them) as characters of the code page, control characters and NUL as stored; in one of the
  // first version the text up to the first NUL.
  std::string oldPath;
  std::string newPath;
  std::uint64_t line = 0;  // where its line begins in the log
};

// An index a run kept beside a table, and the order of its keys it kept.
struct LoggedIndex {
  std::string run;
  std::string table;
  std::string indexFile;     // its name, without the directory
  bool germanOrder = false;  // "deutsch"; else "bytes"
  std::uint64_t line = 0;
};

// A log that cannot be read or is not a log. Message() names the file and, for a fault in the
// log, the line: "Protokoll <file>, Zeile <n>: <fault>".
class ERunLogError : public Exception {
 public:
  using Exception::Exception;
};

// What the pass over a whole log is told; each may be empty.
struct RunLogHandlers {
  std::function<void(const LoggedChange&)> change;
  std::function<void(const LoggedIndex&)> index;
  // A line left out: its number and the fault, a German phrase.
  std::function<void(std::uint64_t line, const std::string& fault)> skipped;
};

// What a whole log holds.
struct RunLogExtent {
  RunLogVersion version = RunLogVersion::kMarked;
  std::uint64_t changes = 0;   // complete lines of changed records after the header
  std::uint64_t skipped = 0;   // lines left out, the torn last line not among them
  std::uint64_t tornLine = 0;  // the number of the incomplete last line; 0: the last line is whole
};

class RunLogReader {
 public:
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
  // A line longer than this is none that a run writes (two paths of the widest field, all
  // characters three bytes long, and the table's path, quoted, stay far below it): it is skipped
  // without being held in memory.
  static constexpr std::size_t kLongestLine = std::size_t{1} << 20;

  // Opens the file `path` of `files` for reading; nothing is read yet. A file that cannot be
  // opened raises ERunLogError "Das Protokoll <path> kann nicht gelesen werden: <the system's
  // reason>", as does any later read that fails. `blockBytes` (at least 1) is how much is read
  // at a time, and about how long the pieces are that ReadBackward takes one at a time.
  explicit RunLogReader(std::string path, std::size_t blockBytes = kBlockBytes,
                        ace::FileSystem& files = ace::SystemFileSystem());
  // Reads the open file `file`, named `path` in messages; it must outlive the reader.
  RunLogReader(std::string path, ace::File& file, std::size_t blockBytes = kBlockBytes);
  ~RunLogReader();  // closes the file it opened
  RunLogReader(const RunLogReader&) = delete;
  RunLogReader& operator=(const RunLogReader&) = delete;

  // Reads the log from its start to its end (as long as it is when the pass begins): raises
  // ERunLogError for a file that is not a log (see the top of this file) or a failed read, also
  // after lines were handed on: a caller acts on none of them before the pass returns. Calls the
  // handlers for every line after the header, in the log's order, with what is valid during the
  // call only. Remembers where about every blockBytes a line begins, for ReadBackward (some 40
  // bytes each).
  RunLogExtent ReadForward(const RunLogHandlers& handlers = {});

  // Calls each for the changed records that the last ReadForward found, last first, reading the
  // file from its end one piece of about blockBytes at a time; what was appended since is not
  // read, skipped lines are left out silently. Needs a ReadForward that returned. When the file
  // no longer holds those lines as they were checked, raises ERunLogError, possibly after later
  // lines were handed to each.
  void ReadBackward(const std::function<void(const LoggedChange&)>& each) const;

 private:
  // A stretch of the file, from a line's start to a line's end, that ReadForward read in full.
  struct Piece {
    std::uint64_t offset;  // in the file
    std::uint64_t end;
    std::uint64_t line;     // the number of its first line
    std::uint64_t changes;  // the changed records its lines name
  };
  std::uint64_t FileSize() const;
  // Appends to `text` up to `bytes` from the file at `offset`; the bytes read, 0 at its end.
  std::size_t ReadAt(std::uint64_t offset, std::size_t bytes, std::string& text) const;
  [[noreturn]] void RaiseReadFailure(const ace::Status& failure) const;

  std::string path_;
  std::size_t blockBytes_;
  std::unique_ptr<ace::File> owned_;
  ace::File* file_;
  RunLogVersion version_ = RunLogVersion::kMarked;
  std::vector<Piece> pieces_;
  bool checked_ = false;  // ReadForward returned
};

// Raises ERunLogError unless the log that `file` holds (named `path` in messages) is one this
// program can append to: of this version, every line whole and as a run writes it (a log of the
// header alone passes; an empty file does not). The run calls it before it appends to an
// existing file, so that it appends neither to the table, nor to any other file, nor to a log
// whose last line is torn (its own first line would merge into that one), nor to a log of the
// first version. The message says that nothing is appended.
void CheckLogToAppendTo(const std::string& path, ace::File& file);

#endif
