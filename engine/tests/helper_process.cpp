/*
 * Runs one lock command in a second process and prints its outcome as a single line for the parent
 * to read. RunHelperCommand picks the command from argv and takes the lock, either through the ACE
 * API or as a raw byte range, and Report prints the line. For the hold commands Report then blocks
 * on stdin, so locks and open handles last until the parent closes the pipe. The parent's side
 * starts such a process and reads that line back.
 */
#include "helper_process.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "ace.h"
#include "dbf_test_support.h"

namespace {

// Blocks until stdin reaches its end or fails; bytes that do arrive are thrown away.
void WaitForParent() {
  char ignored[64];
  while (std::fread(ignored, 1, sizeof ignored, stdin) > 0) {
  }
}

// The flag becomes argv[1], which is why RunHelperCommand finds the command in argv[2].
std::vector<std::string> WithHelperFlag(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {"--helper"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

int Report(const std::string& line, bool hold) {
  std::printf("%s\n", line.c_str());
  // Stdout is buffered in full when it is a pipe, so without the flush the parent would wait for
  // the line while this process waits for the parent.
  std::fflush(stdout);
  if (hold) WaitForParent();
  // The exit code is 0 for a refused lock too; the outcome is only in the printed line.
  return 0;
}

// A failed connect returns its own code and leaves the table handle as it was.
UNSIGNED32 OpenThroughApi(const std::string& path, UNSIGNED32 options, ADSHANDLE* table) {
  ADSHANDLE connection = 0;
  const UNSIGNED32 rc = AdsConnect("/", &connection);
  if (rc != AE_SUCCESS) return rc;
  return AdsOpenTable(connection, path.c_str(), ADS_OEM, ADS_CHECKRIGHTS, options, table);
}

#ifdef _WIN32
// Shared holds are Linux's (the index tests, which run there).
int RawRange(const std::string& path, std::uint64_t offset, std::uint64_t length, bool hold,
             bool /*shared*/) {
  if (hold) {
    // The lock is a local object, so it must stay in scope while Report waits.
    const dbf_test::ForeignRangeLock lock(path, {offset, length});
    return Report(lock.held() ? "held" : "refused", true);
  }
  return Report(dbf_test::RangeLocked(path, {offset, length}) ? "locked" : "free", false);
}
#else
int RawRange(const std::string& path, std::uint64_t offset, std::uint64_t length, bool hold,
             bool shared) {
  // The descriptor stays open on purpose of the hold: an open file description lock lasts as long
  // as its description, here until the process exits.
  const int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) return Report("open-failed", false);
  struct flock request {};
  request.l_type = shared ? F_RDLCK : F_WRLCK;
  request.l_whence = SEEK_SET;
  request.l_start = static_cast<off_t>(offset);
  // A length of 0 reaches to the end of the file, however far it grows.
  request.l_len = static_cast<off_t>(length);
  if (hold) {
    return Report(fcntl(fd, F_OFD_SETLK, &request) == 0 ? "held" : "refused", true);
  }
  // The call overwrites the request: its type becomes F_UNLCK when nothing conflicts, otherwise it
  // describes the conflicting lock.
  if (fcntl(fd, F_OFD_GETLK, &request) != 0) return Report("probe-failed", false);
  return Report(request.l_type == F_UNLCK ? "free" : "locked", false);
}

#endif

}  // namespace

int RunHelperCommand(int argc, char** argv) {
  // Flag, command, path and one number are the least; a missing second number counts as 0.
  if (argc < 5) return 2;
  const std::string command = argv[2];
  const std::string path = argv[3];
  const unsigned long long a = std::strtoull(argv[4], nullptr, 10);
  const unsigned long long b = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 0;
  // A refused hold also waits for the parent after its line.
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
#ifndef _WIN32
  if (command == "open-as-user") {
    // The user changes before the connect, so the open is judged by the other user's rights.
    if (!dbf_test::BecomeOtherUser()) return Report("setuid-failed", false);
    ADSHANDLE connection = 0;
    UNSIGNED32 rc = AdsConnect("/", &connection);
    if (rc == AE_SUCCESS) {
      rc = AdsOpenTable(connection, path.c_str(), ADS_OEM, static_cast<UNSIGNED16>(a), 0, &table);
    }
    // After a failed open no lock is tried, and the open's code is printed twice.
    const UNSIGNED32 locked = rc == AE_SUCCESS ? AdsLockRecord(table, 1) : rc;
    return Report(std::to_string(rc) + " " + std::to_string(locked), false);
  }
#endif
  if (command == "hold-range" || command == "probe-range" || command == "hold-shared-range") {
    return RawRange(path, a, b, hold, command == "hold-shared-range");
  }
  // An unknown command prints no line, so the exit code is its only sign.
  return 2;
}

HelperProcess::HelperProcess(const std::vector<std::string>& arguments)
    : process_(WithHelperFlag(arguments)) {}

std::string RunHelper(const std::vector<std::string>& arguments) {
  HelperProcess helper(arguments);
  helper.Finish();
  return helper.Result();
}
