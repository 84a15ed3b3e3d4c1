#include "helper_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "ace.h"

namespace {

std::string SelfExecutable() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) throw std::runtime_error("cannot find the test binary");
  return std::string(path, static_cast<std::size_t>(n));
}

void WaitForParent() {
  char ignored[64];
  while (read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
  }
}

int Report(const std::string& line, bool hold) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  if (hold) WaitForParent();
  return 0;
}

UNSIGNED32 OpenThroughApi(const std::string& path, UNSIGNED32 options, ADSHANDLE* table) {
  ADSHANDLE connection = 0;
  const UNSIGNED32 rc = AdsConnect("/", &connection);
  if (rc != AE_SUCCESS) return rc;
  return AdsOpenTable(connection, path.c_str(), ADS_OEM, ADS_CHECKRIGHTS, options, table);
}

int RawRange(const std::string& path, off_t offset, off_t length, bool hold, short type) {
  const int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) return Report("open-failed", false);
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = offset;
  request.l_len = length;
  if (hold) {
    return Report(fcntl(fd, F_OFD_SETLK, &request) == 0 ? "held" : "refused", true);
  }
  if (fcntl(fd, F_OFD_GETLK, &request) != 0) return Report("probe-failed", false);
  return Report(request.l_type == F_UNLCK ? "free" : "locked", false);
}

}  // namespace

int RunHelperCommand(int argc, char** argv) {
  if (argc < 5) return 2;
  const std::string command = argv[2];
  const std::string path = argv[3];
  const unsigned long long a = std::strtoull(argv[4], nullptr, 10);
  const unsigned long long b = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 0;
  const bool hold = command.rfind("hold-", 0) == 0;
  ADSHANDLE table = 0;
  if (command == "hold-record" || command == "try-record") {
    UNSIGNED32 rc = OpenThroughApi(path, 0, &table);
    if (rc == AE_SUCCESS) rc = AdsLockRecord(table, static_cast<UNSIGNED32>(a));
    return Report(std::to_string(rc), hold);
  }
  if (command == "hold-run" || command == "try-run") {
    UNSIGNED32 rc = OpenThroughApi(path, static_cast<UNSIGNED32>(a), &table);
    if (rc == AE_SUCCESS) rc = AdsLockRun(table);
    return Report(std::to_string(rc), hold);
  }
  if (command == "hold-open" || command == "try-open") {
    return Report(std::to_string(OpenThroughApi(path, static_cast<UNSIGNED32>(a), &table)), hold);
  }
  if (command == "open-as-user") {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      return Report("setuid-failed", false);
    }
    ADSHANDLE connection = 0;
    UNSIGNED32 rc = AdsConnect("/", &connection);
    if (rc == AE_SUCCESS) {
      rc = AdsOpenTable(connection, path.c_str(), ADS_OEM, static_cast<UNSIGNED16>(a), 0, &table);
    }
    const UNSIGNED32 locked = rc == AE_SUCCESS ? AdsLockRecord(table, 1) : rc;
    return Report(std::to_string(rc) + " " + std::to_string(locked), false);
  }
  if (command == "hold-range" || command == "probe-range" || command == "hold-shared-range") {
    return RawRange(path, static_cast<off_t>(a), static_cast<off_t>(b), hold,
                    command == "hold-shared-range" ? F_RDLCK : F_WRLCK);
  }
  return 2;
}

HelperProcess::HelperProcess(const std::vector<std::string>& arguments) {
  int toChild[2];
  int fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const std::string self = SelfExecutable();
  std::vector<std::string> words = {self, "--helper"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    execv(self.c_str(), argv.data());
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  toChild_ = toChild[1];
  char c;
  while (read(fromChild[0], &c, 1) == 1 && c != '\n') result_ += c;
  close(fromChild[0]);
}

void HelperProcess::Finish() {
  if (toChild_ >= 0) close(toChild_);
  toChild_ = -1;
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

HelperProcess::~HelperProcess() { Finish(); }

std::string RunHelper(const std::vector<std::string>& arguments) {
  HelperProcess helper(arguments);
  helper.Finish();
  return helper.Result();
}
