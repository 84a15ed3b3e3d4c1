// program_process.h - the built program `vellamor` (beside the test binary) started as a child
// process without any display, its exit code and output collected.
#ifndef VELLAMOR_APP_CLI_TESTS_PROGRAM_PROCESS_H
#define VELLAMOR_APP_CLI_TESTS_PROGRAM_PROCESS_H

#include <chrono>
#include <string>
#include <vector>

struct ProgramResult {
  int exitCode = -1;  // -1 when the program did not end normally (a signal)
  std::string out;    // standard output
  std::string err;    // standard error
};

// Runs the program with `arguments` in this process's environment minus DISPLAY,
// WAYLAND_DISPLAY and QT_QPA_PLATFORM, plus `environment` ("NAME=value", overriding), and
// waits for its end.
ProgramResult RunProgram(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {});

// Starts the program with `arguments` as RunProgram does, kills it with SIGKILL after `delay`
// (unless it has ended by then) and waits for its end.
ProgramResult RunProgramKilledAfter(const std::vector<std::string>& arguments,
                                    std::chrono::microseconds delay);

#endif
