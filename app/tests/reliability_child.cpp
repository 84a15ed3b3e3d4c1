// The other programs of the reliability tests, run in a child process (reliability_support.h):
//   rewrite <dir>                 the tool: "Prüfung" on dir, then "Starten" with kOldText and
//                                 kNewText; prints "running" before the run, "done" after it
//   edit-record <dir> <recno> <nr>  a second instance of the tool: "Prüfung", then record recno
//                                 put into edit mode with NR set to nr (its lock held); prints
//                                 "editing", saves after a line on stdin, prints "posted"
//   hold-run <dir>                a second instance of the tool in mid-run: "Prüfung", then the
//                                 table's run lock (BeginRun); prints "running", holds it until a
//                                 line on stdin, then EndRun and "ended"
//   hold-exclusive <dir>          opens vellamor.dbf exclusively through the window's components;
//                                 prints the engine's code (0: open), holds the table until a
//                                 line on stdin
//   foreign-writer <file>         a Clipper-style program: passes over all records, each under its
//                                 record lock, setting NR to the pass number and checking that its
//                                 previous change is still there; after "stop" on stdin it ends
//                                 the pass, checks once more and prints "passes <p> lost <n>"
// Failures print "error <text>" and exit 1.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <iostream>
#include <string>

#include "ads_table.h"
#include "adv_glow_button.h"
#include "edit.h"
#include "exceptions.h"
#include "field.h"
#include "modal_answerer.h"
#include "reliability_support.h"
#include "table_opener.h"

namespace reliability {
namespace {

void Say(const std::string& line) { std::cout << line << std::endl; }

// Clicks `button` of the window, which is not shown; a box that comes up is answered and, unless
// it is the run's "fertig", raised.
void Click(TAdvGlowButton& button) {
  ModalAnswerer answerer;
  button.click();
  for (const SeenModal& box : answerer.Seen()) {
    if (!box.text.startsWith("fertig")) throw Exception(box.text.toStdString());
  }
}

void CheckTable(MainWindow& form, const std::string& directory) {
  TableDirectoryEdit(form)->setText(QString::fromStdString(directory));
  Click(*CheckButton(form));
}

int Rewrite(const std::string& directory) {
  MainWindow form;
  CheckTable(form, directory);
  OldPathEdit(form)->setText(kOldText);
  NewPathEdit(form)->setText(kNewText);
  Say("running");
  Click(*StartButton(form));
  Say("done");
  return 0;
}

int EditRecord(const std::string& directory, std::uint32_t recno, const std::string& nr) {
  MainWindow form;
  CheckTable(form, directory);
  Table(form).SetRecNo(recno);
  Table(form).Edit();
  Table(form).FieldByName("NR")->SetAsString(nr);
  Say("editing");
  std::string line;
  std::getline(std::cin, line);
  Table(form).Post();
  Say("posted");
  return 0;
}

int HoldRun(const std::string& directory) {
  MainWindow form;
  CheckTable(form, directory);
  Table(form).BeginRun();
  Say("running");
  std::string line;
  std::getline(std::cin, line);
  Table(form).EndRun();
  Say("ended");
  return 0;
}

int HoldExclusive(const std::string& directory) {
  TableOpener components;
  components.table->Exclusive = true;
  std::uint32_t code = 0;
  try {
    components.OpenTable(directory);
  } catch (const EAdsDatabaseError& error) {
    code = error.ACEErrorCode();
  }
  Say(std::to_string(code));
  std::string line;
  std::getline(std::cin, line);
  return 0;
}

// The foreign program locks as Clipper does on Linux: a process-owned POSIX record lock on the
// record's byte, which conflicts with the engine's locks of the same byte.
class ForeignWriter {
 public:
  explicit ForeignWriter(const std::string& file) : fd_(open(file.c_str(), O_RDWR | O_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error(file + ": " + std::strerror(errno));
    std::string header(12, '\0');
    if (pread(fd_, header.data(), header.size(), 0) != 12) throw std::runtime_error("header");
    std::memcpy(&count_, header.data() + 4, 4);
    layout_ = LayoutOf(header);
  }
  ~ForeignWriter() { close(fd_); }

  // One pass: every record gets NR = pass; a record whose NR is not `previous` lost a change.
  std::uint32_t Pass(std::uint32_t pass, std::uint32_t previous, bool write) {
    std::uint32_t lost = 0;
    std::string record(layout_.recordLength, ' ');
    for (std::uint32_t recno = 1; recno <= count_; ++recno) {
      Lock(recno, F_WRLCK);
      const off_t at = layout_.RecordOffset(recno);
      if (pread(fd_, record.data(), record.size(), at) != static_cast<ssize_t>(record.size())) {
        throw std::runtime_error("short read of record " + std::to_string(recno));
      }
      if (previous != 0 && Nr(record) != previous) ++lost;
      if (write) {
        const std::string nr = std::to_string(pass);
        record.replace(kNrOffset, kNrWidth, std::string(kNrWidth - nr.size(), ' ') + nr);
        if (pwrite(fd_, record.data(), record.size(), at) != static_cast<ssize_t>(record.size())) {
          throw std::runtime_error("short write of record " + std::to_string(recno));
        }
      }
      Lock(recno, F_UNLCK);
    }
    return lost;
  }

 private:
  static std::uint32_t Nr(const std::string& record) {
    return static_cast<std::uint32_t>(std::atol(record.substr(kNrOffset, kNrWidth).c_str()));
  }

  // Waits for a record the tool holds, a bounded number of short naps.
  void Lock(std::uint32_t recno, short type) {
    struct flock request = dbf_test::LockRequest(type, dbf_test::ClipperRecordLock(recno));
    for (int attempt = 0; attempt < 100000; ++attempt) {
      if (fcntl(fd_, F_SETLK, &request) == 0) return;
      if (errno != EAGAIN && errno != EACCES) break;
      const timespec nap{0, 50'000};
      nanosleep(&nap, nullptr);
    }
    throw std::runtime_error("cannot lock record " + std::to_string(recno) + ": " +
                             std::strerror(errno));
  }

  int fd_;
  std::uint32_t count_ = 0;
  FileLayout layout_;
};

bool StopAsked() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, 0) > 0;
}

int WriteForeign(const std::string& file) {
  ForeignWriter writer(file);
  constexpr std::uint32_t kMaxPasses = 20000;
  std::uint32_t lost = writer.Pass(1, 0, true);
  std::uint32_t pass = 1;
  Say("started");
  while (pass < kMaxPasses && !StopAsked()) {
    ++pass;
    lost += writer.Pass(pass, pass - 1, true);
  }
  lost += writer.Pass(pass, pass, false);
  Say("passes " + std::to_string(pass) + " lost " + std::to_string(lost));
  return 0;
}

}  // namespace

int RunChildCommand(const std::vector<std::string>& arguments) {
  try {
    const std::string command = arguments.empty() ? "" : arguments[0];
    if (command == "rewrite" && arguments.size() == 2) return Rewrite(arguments[1]);
    if (command == "edit-record" && arguments.size() == 4) {
      return EditRecord(arguments[1], static_cast<std::uint32_t>(std::stoul(arguments[2])),
                        arguments[3]);
    }
    if (command == "hold-run" && arguments.size() == 2) return HoldRun(arguments[1]);
    if (command == "hold-exclusive" && arguments.size() == 2) return HoldExclusive(arguments[1]);
    if (command == "foreign-writer" && arguments.size() == 2) return WriteForeign(arguments[1]);
    Say("error unknown child command " + command);
  } catch (const Exception& failure) {
    Say("error " + failure.Message());
  } catch (const std::exception& failure) {
    Say(std::string("error ") + failure.what());
  }
  return 1;
}

}  // namespace reliability
