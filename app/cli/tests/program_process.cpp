// RunProgram on Linux (posix_spawn); on Windows program_process_windows.cpp.
#include "program_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "dbf_test_support.h"

// Runs the built program as a child process and hands back its exit code and output. StartProgram
// assembles the argument and environment arrays and spawns the child with standard output and
// error redirected into two files; WaitForProgram reaps the child first and reads the files
// afterwards, when they are complete. Both entry points keep the temporary directory alive until
// the result has been read from it. Output goes to files, so a child that prints a lot cannot
// block on a full pipe while this process waits.
extern char** environ;

namespace {

std::string ProgramFile() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vellamor").native();
}

// An entry without '=' comes back whole, because find then yields npos.
std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string name = NameOf(*entry);
    // Dropped before the overrides are looked at, so the child sees a display variable only when
    // an override names it.
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM") continue;
    bool overridden = false;
    for (const std::string& o : overrides) overridden = overridden || NameOf(o) == name;
    if (!overridden) entries.emplace_back(*entry);
  }
  entries.insert(entries.end(), overrides.begin(), overrides.end());
  return entries;
}

// The pointers lead into the strings' own buffers: `texts` must outlive them and stay unchanged.
// The closing null marks the array's end for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the program with its standard output and error going to the two files.
pid_t StartProgram(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment, const std::string& outFile,
                   const std::string& errFile) {
  std::vector<std::string> argv{ProgramFile()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envp = ChildEnvironment(environment);
  // Taken only once both vectors are complete, since a later insertion could move the strings and
  // leave the pointers dangling.
  std::vector<char*> argvPointers = Pointers(argv), envpPointers = Pointers(envp);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = -1;
  // posix_spawn returns its error number, with 0 for success, and searches no PATH.
  const int spawned = posix_spawn(&child, argv[0].c_str(), &actions, nullptr, argvPointers.data(),
                                  envpPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  return child;
}

ProgramResult WaitForProgram(pid_t child, const std::string& outFile, const std::string& errFile) {
  int status = 0;
  // A signal handled in this process can interrupt the wait with EINTR; the child is then still
  // unreaped, so the wait is repeated.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed for the program");
  }
  ProgramResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = dbf_test::ReadFileBytes(outFile);
  result.err = dbf_test::ReadFileBytes(errFile);
  return result;
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment) {
  const dbf_test::TempDir outputs;
  const std::string outFile = outputs.File("out"), errFile = outputs.File("err");
  return WaitForProgram(StartProgram(arguments, environment, outFile, errFile), outFile, errFile);
}

ProgramResult RunProgramKilledAfter(const std::vector<std::string>& arguments,
                                    std::chrono::microseconds delay) {
  const dbf_test::TempDir outputs;
  const std::string outFile = outputs.File("out"), errFile = outputs.File("err");
  const pid_t child = StartProgram(arguments, {}, outFile, errFile);
  std::this_thread::sleep_for(delay);
  // A child that has already ended stays a zombie until WaitForProgram reaps it, so its pid cannot
  // have passed to another process.
  kill(child, SIGKILL);
  return WaitForProgram(child, outFile, errFile);
}
