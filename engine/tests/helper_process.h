// helper_process.h - a second process for lock tests: the test binary started again with
// "--helper <command> <args...>". The helper prints one line (its result), then holds whatever
// it took until the parent closes its stdin (or the HelperProcess is destroyed).
//
// Commands (path is a table file, recno a record number):
//   hold-record <path> <recno>     open shared through the C API, AdsLockRecord; prints the code
//   hold-open <path> <options>     AdsOpenTable with these options (1 = exclusive); prints the code
//   hold-range <path> <off> <len>  a foreign program: raw exclusive lock of that byte range
//   hold-shared-range <path> <off> <len>  the same, a shared (reader's) lock
//   try-record <path> <recno>      like hold-record, then exits at once
//   try-open <path> <options>      like hold-open, then exits at once
//   hold-run <path> <options>      hold-open, then AdsLockRun; prints the code
//   try-run <path> <options>       like hold-run, then exits at once
//   probe-range <path> <off> <len> prints "locked" or "free" for that byte range
//   open-as-user <path> <rights>   as user nobody when started as root: AdsOpenTable with that
//                                  rights check, then AdsLockRecord(1); prints both codes (Linux)
// The process is a dbf_test::SelfProcess.
#ifndef VELLAMOR_ENGINE_TESTS_HELPER_PROCESS_H
#define VELLAMOR_ENGINE_TESTS_HELPER_PROCESS_H

#include <string>
#include <vector>

#include "dbf_test_support.h"

class HelperProcess {
 public:
  explicit HelperProcess(const std::vector<std::string>& arguments);

  // The helper's result line (without the newline); "" when it ended without one.
  const std::string& Result() const { return process_.FirstLine(); }
  // Lets the helper release what it holds and waits for it to end.
  void Finish() { process_.Finish(); }

 private:
  dbf_test::SelfProcess process_;
};

// Runs a helper command in this process; the exit code of the helper process.
int RunHelperCommand(int argc, char** argv);

// Starts a helper that ends at once and returns its result line.
std::string RunHelper(const std::vector<std::string>& arguments);

#endif
