// cli.h - the program's command line, handled in main() before any Qt object exists.
#ifndef VELLAMOR_APP_CLI_CLI_H
#define VELLAMOR_APP_CLI_CLI_H

#include <optional>

// The exit code of every form the command line serves (help, version, a run, an undo, a wrong
// command line, the window without a display), its output on standard output and its messages
// on standard error; nothing when the window is to open.
std::optional<int> HandleCommandLine(int argc, char** argv);

#endif
