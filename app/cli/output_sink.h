// output_sink.h - the command line's standard output as the system takes it, one write for
// whatever text it is handed, and whether a user watches it on a console (a terminal on Linux).
// One implementation per system (output_sink_posix.cpp, output_sink_windows.cpp).
#ifndef VELLAMOR_APP_CLI_OUTPUT_SINK_H
#define VELLAMOR_APP_CLI_OUTPUT_SINK_H

#include <memory>
#include <string_view>

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual bool IsConsole() const = 0;
  // Writes all of `text` (UTF-8, "\n" line ends, whole characters): on Windows a console gets it
  // as UTF-16, whatever its code page, anything else with CR LF, as the C run time writes text
  // there. A failure (a pipe closed, a full disk) stops the output without a word: what the run
  // did is in the table and its log, and its messages go to standard error.
  virtual void Write(std::string_view text) = 0;
};

// Standard output as it stands when called: file descriptor 1 (on Windows the C run time's
// stdout, which the window program given arguments points at its parent's console).
std::unique_ptr<OutputSink> StandardOutputSink();

#endif
