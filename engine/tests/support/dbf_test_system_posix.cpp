/*
 * Gives the tests scratch directories, shell commands whose output comes back as text, record
 * locks, and a second run of the test binary itself. Work that must not touch the test's own
 * process, such as giving up root, happens in a forked child that reports through its exit code. A
 * SelfProcess is talked to through two pipes: its first line is read while it is constructed, and
 * Finish closes its input before waiting for it.
 */
#include <fcntl.h>
#include <grp.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "dbf_test_support.h"
#include "dbf_test_system.h"

namespace dbf_test {

namespace {

std::string TempBase() {
  const char* base = std::getenv("TMPDIR");
  return base != nullptr && *base != '\0' ? base : "/tmp";
}

// Whether the other user can enter `folder`: asked of a child process that became that user.
bool OtherUserEnters(const std::string& folder) {
  // Giving up root cannot be taken back, so a child does it and the test keeps its rights. _exit
  // leaves without flushing the stdio buffers copied from the parent.
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) _exit(BecomeOtherUser() && access(folder.c_str(), X_OK) == 0 ? 0 : 1);
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TempDir::TempDir() : TempDir(TempBase()) {}

TempDir::TempDir(const std::string& base) {
  std::string pattern = base + "/dbf_test_XXXXXX";
  // mkdtemp replaces the X's in place, so afterwards pattern holds the name of the created
  // directory.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
  path_ = pattern;
}

bool BecomeOtherUser() {
  if (geteuid() != 0) return true;
  // The order matters: changing the groups needs root, which setuid gives up for good, so it comes
  // last.
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

std::string TempBaseOtherUserReaches() {
  for (const std::string& base : {TempBase(), std::string("/tmp")}) {
    if (OtherUserEnters(base)) return base;
  }
  return "";
}

std::string ShellPathOf(const std::string& path) { return path; }

std::string Utf8Path(const std::filesystem::path& path) { return path.native(); }

std::string RunShellCommand(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot start " + command);
  std::string output;
  char chunk[4096];
  while (std::size_t n = fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
  const int status = pclose(pipe);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(command + " failed:\n" + output);
  }
  return output;
}

struct flock LockRequest(short type, ByteRange range) {
  // The braces zero l_pid too, which F_OFD_SETLK requires.
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = static_cast<off_t>(range.offset);
  request.l_len = static_cast<off_t>(range.length);
  return request;
}

bool SetClipperRecordLock(int fd, short type, std::uint32_t recno) {
  struct flock request = LockRequest(type, ClipperRecordLock(recno));
  // An open file description lock conflicts with one taken through another open in the same
  // process; F_OFD_SETLK refuses at once instead of waiting.
  return fcntl(fd, F_OFD_SETLK, &request) == 0;
}

namespace {

std::string SelfExecutable() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) throw std::runtime_error("cannot find the test binary");
  return std::string(path, static_cast<std::size_t>(n));
}

}  // namespace

SelfProcess::SelfProcess(const std::vector<std::string>& arguments) {
  int toChild[2];
  int fromChild[2];
  // O_CLOEXEC closes the child's copies of all four ends at exec, while the dup2 copies stay open.
  // A child that kept toChild[1] would never see the end of its own input.
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const std::string self = SelfExecutable();
  std::vector<std::string> words = {self};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    execv(self.c_str(), argv.data());
    _exit(127);
  }
  close(toChild[0]);
  // With this copy open, the read below would never end if the child stopped without writing a
  // line.
  close(fromChild[1]);
  process_ = pid;
  toChild_ = toChild[1];
  char c;
  while (read(fromChild[0], &c, 1) == 1 && c != '\n') firstLine_ += c;
  close(fromChild[0]);
}

// Closing the pipe ends the child's input, so a child that reads to the end can stop before
// waitpid blocks on it. The fields reset to -1 make a second call, such as the destructor's,
// return the stored code.
int SelfProcess::Finish() {
  if (toChild_ >= 0) close(static_cast<int>(toChild_));
  toChild_ = -1;
  if (process_ > 0) {
    int status = 0;
    if (waitpid(static_cast<pid_t>(process_), &status, 0) > 0 && WIFEXITED(status)) {
      exitCode_ = WEXITSTATUS(status);
    }
  }
  process_ = -1;
  return exitCode_;
}

SelfProcess::~SelfProcess() { Finish(); }

}  // namespace dbf_test
