// program_output.h - the command line's standard output, buffered whatever it goes to: a file,
// a pipe, a console or NUL. A run prints a line per changed record, millions of them; unbuffered
// (as the C run time on Windows writes to a console and to NUL) or line by line (a terminal on
// Linux) each line costs system calls, and printing would outlast the run.
#ifndef VELLAMOR_APP_CLI_PROGRAM_OUTPUT_H
#define VELLAMOR_APP_CLI_PROGRAM_OUTPUT_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>

#include "output_sink.h"

// What is written to Stream() collects in memory and goes to the sink in whole lines, in the
// order written: when kBufferBytes have collected, at Flush (the end of a command, and before
// a message on standard error, so that the two stay in order) and, on a console, at the latest
// kConsoleDelay after it was written, so that a user watching sees the run go on. A console is
// written by a thread of its own, since it takes its time (a terminal draws every line): the
// run goes on meanwhile, up to kConsoleBacklog ahead. Stream() serves one thread.
class ProgramOutput {
 public:
  static constexpr std::size_t kBufferBytes = std::size_t{64} * 1024;
  static constexpr std::size_t kConsoleBacklog = 4 * kBufferBytes;
  static constexpr std::chrono::milliseconds kConsoleDelay{500};

  explicit ProgramOutput(std::unique_ptr<OutputSink> sink);
  // Flushes.
  ~ProgramOutput();
  ProgramOutput(const ProgramOutput&) = delete;
  ProgramOutput& operator=(const ProgramOutput&) = delete;

  std::ostream& Stream() { return stream_; }
  // Hands everything written so far to the sink, a last line without its line end too, and
  // returns when it is written.
  void Flush();

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(ProgramOutput& owner) : owner_(owner) {}

   protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

   private:
    ProgramOutput& owner_;
  };

  void Append(const char* text, std::size_t count);
  // Takes the pending whole lines (all of it with `everything`) and writes them with `lock`
  // (on mutex_) released meanwhile; the sink is held from the taking on, so that what was
  // taken first is written first.
  void WriteTaken(std::unique_lock<std::mutex>& lock, bool everything);
  void WriteToConsole();

  std::unique_ptr<OutputSink> sink_;
  Buffer buffer_;
  std::ostream stream_;
  std::mutex mutex_;  // pending_ and stopping_, between Stream()'s thread and the console's
  std::string pending_;
  std::mutex writing_;               // the sink and taken_
  std::string taken_;                // the lines being written
  std::condition_variable due_;      // the console's writer: a buffer full, or stop
  std::condition_variable drained_;  // Stream()'s thread: the backlog is written
  bool stopping_ = false;
  std::thread consoleWriter_;  // only on a console
};

#endif
