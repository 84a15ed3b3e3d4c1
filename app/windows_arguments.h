// windows_arguments.h - the program's arguments and console on Windows. The C run time gives
// main() its arguments in the ANSI code page, which loses every character outside it; these are
// read again as the system holds them (UTF-16) and converted to UTF-8 once, the text the rest of
// the program works in. Messages on standard error reach a console as UTF-8: the console is
// switched to it for the program's lifetime and back at its end (standard output takes its own
// way there, output_sink.h).
#ifndef VELLAMOR_APP_WINDOWS_ARGUMENTS_H
#define VELLAMOR_APP_WINDOWS_ARGUMENTS_H

#include <string>
#include <vector>

class WindowsArguments {
 public:
  // Reads the command line (GetCommandLineW) and readies the console: the window program
  // (vellamor.exe) given arguments writes into the console it was started from, if any.
  WindowsArguments();
  WindowsArguments(const WindowsArguments&) = delete;
  WindowsArguments& operator=(const WindowsArguments&) = delete;

  int argc() const { return static_cast<int>(pointers_.size()) - 1; }
  // UTF-8, argv[argc] == nullptr; valid while this object lives.
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

#endif
