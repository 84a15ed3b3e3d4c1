// output_sink_posix.cpp - standard output on Linux: write(2) on descriptor 1.
#include <unistd.h>

#include <cerrno>

#include "output_sink.h"

namespace {

// Writes text to descriptor 1 until all of it is taken or a write fails.
class PosixOutputSink : public OutputSink {
 public:
  bool IsConsole() const override { return console_; }

  void Write(std::string_view text) override {
    while (!failed_ && !text.empty()) {
      const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
      // Interrupted by a signal before anything was written: the same text is tried again.
      if (written < 0 && errno == EINTR) continue;
      // Stays set, so later calls write nothing. A short write is no failure; the loop continues
      // with the rest.
      failed_ = written <= 0;
      if (written > 0) text.remove_prefix(static_cast<std::size_t>(written));
    }
  }

 private:
  const bool console_ = ::isatty(STDOUT_FILENO) == 1;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<OutputSink> StandardOutputSink() { return std::make_unique<PosixOutputSink>(); }
