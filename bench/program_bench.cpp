// program_bench.cpp - the program in a process of its own, timed.
#include "program_bench.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

void Fail(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
  std::exit(1);
}

void SyncedCopy(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  // fsync flushes the file's dirty pages whichever descriptor wrote them, so opening the finished
  // copy again is enough; without it, write-back of the copy could fall into the timed pass.
  const int fd = open(to.c_str(), O_RDWR);
  if (fd < 0 || fsync(fd) != 0) Fail("cannot sync " + to);
  close(fd);
}

// A forked child, not a spawned one: a child that shares this process's memory until its exec
// (vfork, posix_spawn) inherits this process's peak as its own.
ProcessFigures RunProgram(const std::vector<std::string>& arguments) {
  // Resolved once, from the benchmark's own executable and not from the working directory:
  // /b/run_index_bench yields /b/vellamor.
  static const std::string program =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vellamor").native();
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) Fail("fork");
  if (child == 0) {
    // The child leaves by _exit when it fails, so the stdio buffers copied from the parent are not
    // flushed a second time; 127 reaches the parent as a failed run.
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child; getrusage with RUSAGE_CHILDREN would give the largest
  // peak of the children waited for so far.
  if (wait4(child, &status, 0, &usage) != child) Fail("wait4");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("the program failed: " + arguments[0]);
  // Linux gives ru_maxrss in kilobytes: 204800 becomes 200.0.
  return {seconds, usage.ru_maxrss / 1024.0};
}

void Keep(ProcessFigures& best, const ProcessFigures& pass) {
  // The defaults 1e9 and 0 give way to the first pass, so it needs no case of its own.
  best.seconds = std::min(best.seconds, pass.seconds);
  best.peakMegabytes = std::max(best.peakMegabytes, pass.peakMegabytes);
}

void PrintLine(const char* what, const ProcessFigures& figures, std::uint32_t changes) {
  std::printf("  %-44s %8.3f s  %6.3f us/change  %6.1f MB peak\n", what, figures.seconds,
              figures.seconds * 1e6 / changes, figures.peakMegabytes);
}

void PrintRatio(const char* what, double ratio, double target) {
  std::printf("  %-44s %8.3f    (target <= %.2f%s)\n", what, ratio, target,
              ratio <= target ? "" : ", NOT REACHED");
}
