/*
 * Builds the table the tests run against, drives the window and a second copy of the test program,
 * and judges the file afterwards. A table starts with an old path in each record; a run, begun by
 * a click or by a child process, turns these into new paths from record 1 onwards, and the checks
 * read the result back from disk. Tests and children keep in step through lines on two pipes: a
 * test waits for a child's line before it acts on the state that the line announces.
 */
#include "reliability_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "adv_glow_button.h"
#include "edit.h"

namespace reliability {

// OldPath and NewPath must differ by exactly this pair of texts. The new text does not contain the
// old one, so a repeated run finds nothing more to replace.
const char* const kOldText = R"(C:\Daten)";
const char* const kNewText = R"(D:\Ablage)";

std::string OldPath(std::uint32_t record) {
  return R"(C:\Daten\Büro\Akte)" + std::to_string(record) + ".pdf";
}

std::string NewPath(std::uint32_t record) {
  return R"(D:\Ablage\Büro\Akte)" + std::to_string(record) + ".pdf";
}

// CheckPaths reads these three fields by position and expects "R1", "R2" and so on in the first
// and the record number in the last, so a change of the layout has to be made there too.
dbf_test::TableDef PathTable(std::uint32_t records) {
  std::vector<std::string> paths;
  paths.reserve(records);
  for (std::uint32_t i = 1; i <= records; ++i) paths.push_back(OldPath(i));
  // Statements, not a braced layout: gcc 12 at -O3 warns falsely about the braced form.
  dbf_test::PathTableLayout layout;
  layout.before.push_back({{"NAME", 'C', 8, 0}, "R", true});
  layout.path = {"DATEI", 'C', kPathWidth, 0};
  layout.after.push_back({{"NR", 'N', kNrWidth, 0}, "", true});
  return dbf_test::PathTable(paths, layout);
}

// Both lengths are 16-bit values with the low byte first: bytes 0x81 0x00 give 129. The cast to an
// unsigned byte matters because a plain char of 0x81 may be negative and would spoil the OR.
FileLayout LayoutOf(const std::string& headerBytes) {
  if (headerBytes.size() < 12) throw std::runtime_error("not a DBF header");
  const auto byte = [&headerBytes](int i) { return static_cast<std::uint8_t>(headerBytes[i]); };
  return {static_cast<unsigned>(byte(8) | byte(9) << 8),
          static_cast<unsigned>(byte(10) | byte(11) << 8)};
}

// The initialisers depend on each other: the directory must exist before the file is written, and
// the bytes are read back before any test touches the table.
PathTableFile::PathTableFile(std::uint32_t records)
    : path_(dbf_test::WriteDbf(dir_, "vellamor.dbf", PathTable(records))),
      bytesBefore_(dbf_test::ReadFileBytes(path_)),
      records_(records) {}

// Counts the new paths at the start of the table and reports any new path that follows an old one.
// New, new, old gives 2; new, old, new is a failure at record 3. Pass false for expectOriginalNr
// when something else has changed NR.
PathCheck CheckPaths(const PathTableFile& file, bool expectOriginalNr) {
  PathCheck check;
  dbf_test::ReadTable read;
  try {
    read = dbf_test::ReadWithIndependentReader(file.Path());
  } catch (const std::exception& failure) {
    ADD_FAILURE() << failure.what();
    return check;
  }
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()).size(), file.BytesBefore().size());
  EXPECT_EQ(read.headerRecordCount, file.Records());
  EXPECT_EQ(read.records.size(), file.Records());
  if (read.records.size() != file.Records()) return check;
  bool inPrefix = true;
  for (std::uint32_t i = 1; i <= file.Records(); ++i) {
    const dbf_test::ReadRecord& record = read.records[i - 1];
    if (record.fields.size() != 3) {
      ADD_FAILURE() << "record " << i << " has " << record.fields.size() << " fields";
      return check;
    }
    EXPECT_EQ(record.flag, ' ') << "record " << i;
    EXPECT_EQ(record.fields[0],
              dbf_test::PaddedOem850(std::string("R").append(std::to_string(i)), 8))
        << "record " << i;
    if (expectOriginalNr) {
      EXPECT_EQ(record.fields[2],
                dbf_test::PaddedOem850(std::to_string(i), kNrWidth, dbf_test::Align::kRight))
          << "record " << i;
    }
    check.nrValues.push_back(static_cast<std::uint32_t>(std::atol(record.fields[2].c_str())));
    const std::string& path = record.fields[1];
    const bool isNew = path == dbf_test::PaddedOem850(NewPath(i), kPathWidth);
    // A partly written path matches neither form, so it fails here.
    if (!isNew && path != dbf_test::PaddedOem850(OldPath(i), kPathWidth)) {
      ADD_FAILURE() << "record " << i << " holds neither its old nor its new path: \"" << path
                    << "\"";
      return check;
    }
    if (isNew && !inPrefix) {
      ADD_FAILURE() << "record " << i << " is rewritten after an old record "
                    << check.rewritten + 1;
      return check;
    }
    inPrefix = inPrefix && isNew;
    if (inPrefix) ++check.rewritten;
  }
  // HasFailure covers the whole test so far, so an earlier failed expectation also makes the
  // result invalid.
  check.valid = !testing::Test::HasFailure();
  return check;
}

// Asks for a write lock over all record bytes without taking it. A conflicting lock that starts 4
// bytes after record 1's byte means record 5; 0 means that none is held.
std::uint32_t FirstLockedRecord(const PathTableFile& file) {
  const off_t recordOne = static_cast<off_t>(dbf_test::ClipperRecordLock(1).offset);
  const int fd = open(file.Path().c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(file.Path() + ": " + std::strerror(errno));
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = recordOne;  // the bytes of all records, which lie one after the other
  probe.l_len = file.Records();
  const int rc = fcntl(fd, F_OFD_GETLK, &probe);
  close(fd);
  if (rc != 0) throw std::runtime_error(std::string("F_OFD_GETLK: ") + std::strerror(errno));
  return probe.l_type == F_UNLCK ? 0 : static_cast<std::uint32_t>(probe.l_start - recordOne + 1);
}

Window::Window() {
  form_.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&form_));
}

// The answerer has to exist before the click, because a modal box opened by the click holds up
// mouseClick until it is closed.
std::vector<SeenModal> Window::Click(TAdvGlowButton* button) {
  ModalAnswerer answerer;
  QTest::mouseClick(button, Qt::LeftButton);
  return answerer.Seen();
}

std::vector<SeenModal> Window::Check(const std::string& directory) {
  TableDirectoryEdit(form_)->setText(QString::fromStdString(directory));
  return Click(CheckButton(form_));
}

std::vector<SeenModal> Window::Start(const QString& oldText, const QString& newText) {
  OldPathEdit(form_)->setText(oldText);
  NewPathEdit(form_)->setText(newText);
  return Click(StartButton(form_));
}

// No box and several boxes both give an empty string, so a comparison with an expected text fails
// in either case.
QString OnlyBoxText(const std::vector<SeenModal>& boxes) {
  return boxes.size() == 1 ? boxes[0].text : QString();
}

QString FirstLine(const QString& text) { return text.section(u'\n', 0, 0); }

ChildProcess::ChildProcess(const std::vector<std::string>& arguments) {
  int toChild[2];
  int fromChild[2];
  // Close-on-exec keeps these ends out of other children, which would otherwise hold a pipe open
  // and delay its end-of-file. The copies made by dup2 lack the flag and survive the exec.
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  std::vector<std::string> argv = {"/proc/self/exe", "--child"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    execv("/proc/self/exe", pointers.data());
    // _exit skips the exit handlers and buffered output that the child copied from the test
    // process.
    _exit(127);
  }
  close(toChild[0]);
  // While the parent kept this write end, ReadLine would never see end-of-file after the child's
  // death.
  close(fromChild[1]);
  toChild_ = toChild[1];
  fromChild_ = fromChild[0];
}

ChildProcess::~ChildProcess() {
  if (!reaped_) Kill();
  close(toChild_);
  close(fromChild_);
}

// Blocks until a full line arrives and keeps any surplus for the next call. End-of-file or a read
// error gives an empty string.
std::string ChildProcess::ReadLine() {
  for (;;) {
    const auto end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    char chunk[512];
    const ssize_t n = read(fromChild_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    pending_.append(chunk, static_cast<std::size_t>(n));
  }
}

void ChildProcess::WriteLine(const std::string& line) {
  const std::string text = line + "\n";
  // A child that has ended makes this fail with EPIPE; its exit code tells the test why.
  signal(SIGPIPE, SIG_IGN);
  [[maybe_unused]] const ssize_t written = write(toChild_, text.data(), text.size());
}

bool ChildProcess::HasEnded() {
  if (reaped_) return true;
  if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return reaped_;
}

// Waits for the death as well, so that the child can no longer write when the caller checks the
// file. A reaped child gets no signal, since its pid may already belong to another process.
void ChildProcess::Kill() {
  if (reaped_) return;
  kill(pid_, SIGKILL);
  Wait();
}

// Returns the exit code, or the negated signal number, such as -9 after SIGKILL. Once the child is
// reaped, the stored status answers again.
int ChildProcess::Wait() {
  while (!reaped_) {
    if (waitpid(pid_, &status_, 0) == pid_)
      reaped_ = true;
    else if (errno != EINTR)
      break;
  }
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) return -WTERMSIG(status_);
  return -1;
}

}  // namespace reliability
