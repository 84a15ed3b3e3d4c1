// reliability_support.h - what the program's reliability tests share:
//   - a path table in which every record has one old and one new path, and the check of a file
//     against those two by the independent reader;
//   - the window, driven as the user drives it;
//   - the other programs that share the table with it: the test binary started again with
//     "--child <command> ...".
#ifndef VELLAMOR_APP_TESTS_RELIABILITY_SUPPORT_H
#define VELLAMOR_APP_TESTS_RELIABILITY_SUPPORT_H

#include <sys/types.h>

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "dbf_test_support.h"
#include "modal_answerer.h"
#include "window_parts.h"

namespace reliability {

// The table NAME C(8), DATEI C(kPathWidth), NR N(6): record i is "R<i>", OldPath(i), i. A run
// with kOldText and kNewText turns OldPath(i) into NewPath(i), and a second run changes nothing
// more, so that a run cut short can simply be started again.
constexpr unsigned kPathWidth = 40;
constexpr unsigned kNrOffset = 1 + 8 + kPathWidth;  // NR's first byte in a record
constexpr unsigned kNrWidth = 6;
extern const char* const kOldText;
extern const char* const kNewText;
std::string OldPath(std::uint32_t record);
std::string NewPath(std::uint32_t record);
dbf_test::TableDef PathTable(std::uint32_t records);

// Where the records lie in a DBF file, from the first 12 bytes of its header.
struct FileLayout {
  unsigned headerLength = 0;
  unsigned recordLength = 0;
  long long RecordOffset(std::uint32_t recno) const {
    return headerLength + static_cast<long long>(recno - 1) * recordLength;
  }
};
FileLayout LayoutOf(const std::string& headerBytes);

// vellamor.dbf with PathTable(records) in a fresh directory.
class PathTableFile {
 public:
  explicit PathTableFile(std::uint32_t records);
  const std::string& Directory() const { return dir_.Path(); }
  const std::string& Path() const { return path_; }
  const std::string& BytesBefore() const { return bytesBefore_; }
  std::uint32_t Records() const { return records_; }

 private:
  dbf_test::TempDir dir_;
  std::string path_;
  std::string bytesBefore_;
  std::uint32_t records_;
};

// What the independent reader finds: every record holds its old or its new path (never anything
// else), its name and number as made, the header's count and the file's size unchanged. `rewritten`
// is the number of leading records with the new path; the records after them must all hold the old
// one (a run walks in file order). Failures are reported through gtest.
struct PathCheck {
  bool valid = false;
  std::uint32_t rewritten = 0;
  std::vector<std::uint32_t> nrValues;  // NR of each record, as read
};
PathCheck CheckPaths(const PathTableFile& file, bool expectOriginalNr = true);

// The first record whose lock some open file of the table holds (any process); 0 for none.
std::uint32_t FirstLockedRecord(const PathTableFile& file);

// The program's window, shown, with every modal box answered with OK and remembered.
class Window {
 public:
  Window();
  // "Prüfung" with tableDirectoryEdit = directory; the texts of the boxes that came up.
  std::vector<SeenModal> Check(const std::string& directory);
  // "Starten" with the two texts; the texts of the boxes that came up.
  std::vector<SeenModal> Start(const QString& oldText = kOldText,
                               const QString& newText = kNewText);
  MainWindow& Form() { return form_; }

 private:
  std::vector<SeenModal> Click(class TAdvGlowButton* button);
  MainWindow form_;
};

// The text of the one box in `boxes`; "" when there was none or more than one.
QString OnlyBoxText(const std::vector<SeenModal>& boxes);
// A box text's first line: "fertig" for a run that completed (its count and log follow).
QString FirstLine(const QString& text);

// Another program on the same table: this test binary started again with
// "--child <arguments...>". It talks in lines on its stdin and stdout.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& arguments);
  ~ChildProcess();  // kills the child if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  std::string ReadLine();  // the next line without its newline; "" when the child ended
  void WriteLine(const std::string& line);
  bool HasEnded();  // without waiting
  void Kill();      // SIGKILL, then reaped
  int Wait();       // the exit code; -signal when killed

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string pending_;
  bool reaped_ = false;
  int status_ = 0;
};

// In the child: runs the command of "--child <command> ..." and returns the exit code.
int RunChildCommand(const std::vector<std::string>& arguments);

}  // namespace reliability

#endif
