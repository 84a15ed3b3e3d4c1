// The command line's standard output: a few writes of whole lines, in order, whatever the run
// prints; the rest at Flush; on a console a line goes out by itself soon after it was printed.
#include "program_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Keeps what each write brought.
class RecordingSink : public OutputSink {
 public:
  explicit RecordingSink(bool console, std::vector<std::string>& writes, std::mutex& mutex)
      : console_(console), writes_(writes), mutex_(mutex) {}
  bool IsConsole() const override { return console_; }
  void Write(std::string_view text) override {
    const std::lock_guard<std::mutex> guard(mutex_);
    writes_.emplace_back(text);
  }

 private:
  const bool console_;
  std::vector<std::string>& writes_;
  std::mutex& mutex_;
};

class ProgramOutputTest : public testing::TestWithParam<bool> {
 protected:
  std::unique_ptr<OutputSink> Sink() {
    return std::make_unique<RecordingSink>(GetParam(), writes, mutex);
  }
  std::vector<std::string> Writes() {
    const std::lock_guard<std::mutex> guard(mutex);
    return writes;
  }
  std::vector<std::string> writes;
  std::mutex mutex;
};

// 10,000 lines as a run prints them, and a last one without its line end.
TEST_P(ProgramOutputTest, WritesWholeLinesInOrderAFewAtATime) {
  std::string printed;
  {
    ProgramOutput output(Sink());
    for (int recno = 1; recno <= 10000; ++recno) {
      const std::string line =
          "Satz " + std::to_string(recno) +
          R"(: C:\Daten\Büro\Rechnung März.pdf -> D:\Ablage\Büro\Rechnung März.pdf)";
      output.Stream() << line << '\n';
      printed += line + '\n';
    }
    output.Stream() << "10000 von 10000 Datensätzen geändert.";
    printed += "10000 von 10000 Datensätzen geändert.";
  }
  std::string written;
  const std::vector<std::string> seen = Writes();
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (i + 1 < seen.size()) {
      EXPECT_EQ(seen[i].back(), '\n') << "write " << i << " cut a line";
    }
    written += seen[i];
  }
  EXPECT_EQ(written, printed);
  // Some 750 KB: a write per buffer, and on a console one per half second at most besides.
  EXPECT_LE(seen.size(), printed.size() / ProgramOutput::kBufferBytes + 1 + (GetParam() ? 20 : 0));
}

TEST_P(ProgramOutputTest, FlushWritesEverythingAndAnotherFlushNothing) {
  ProgramOutput output(Sink());
  output.Stream() << "Satz 1: a -> b\nTeil";
  output.Flush();
  output.Flush();
  EXPECT_EQ(Writes(), std::vector<std::string>{"Satz 1: a -> b\nTeil"});
}

INSTANTIATE_TEST_SUITE_P(Sinks, ProgramOutputTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Console" : "FileOrNul"; });

// A user watching a console sees a line soon, though nothing more is printed after it.
TEST(ProgramOutputConsoleTest, ALineGoesOutWithoutAnythingPrintedAfterIt) {
  std::vector<std::string> writes;
  std::mutex mutex;
  ProgramOutput output(std::make_unique<RecordingSink>(true, writes, mutex));
  output.Stream() << "Satz 1: a -> b\n"
                  << "halbe Zeile";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    {
      const std::lock_guard<std::mutex> guard(mutex);
      if (!writes.empty() || std::chrono::steady_clock::now() > deadline) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::lock_guard<std::mutex> guard(mutex);
  EXPECT_EQ(writes, std::vector<std::string>{"Satz 1: a -> b\n"}) << "the half line waits";
}

// A console that takes its time: each write waits until the test opens the gate.
class GatedSink : public OutputSink {
 public:
  bool IsConsole() const override { return true; }
  void Write(std::string_view text) override {
    std::unique_lock<std::mutex> lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    written_ += text;
  }
  bool WaitUntilWriting() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return entered_; });
  }
  void Open() {
    const std::lock_guard<std::mutex> guard(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  std::string Written() {
    const std::lock_guard<std::mutex> guard(mutex_);
    return written_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
  std::string written_;
};

// A message on standard error flushes first, also while the console's writer is busy: the
// flush waits for it, and the lines stay in order.
TEST(ProgramOutputConsoleTest, AFlushWhileTheConsoleWritesWaitsForIt) {
  auto owned = std::make_unique<GatedSink>();
  GatedSink& sink = *owned;
  ProgramOutput output(std::move(owned));
  std::string printed;
  for (int recno = 1; printed.size() <= ProgramOutput::kBufferBytes; ++recno) {
    const std::string line = "Satz " + std::to_string(recno) + ": C:\\Daten\\a -> D:\\b\n";
    output.Stream() << line;
    printed += line;
  }
  output.Stream() << "Teil";
  printed += "Teil";
  ASSERT_TRUE(sink.WaitUntilWriting());
  std::future<void> flushed = std::async(std::launch::async, [&output] { output.Flush(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  sink.Open();
  ASSERT_EQ(flushed.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "the flush and the console's writer wait for each other";
  EXPECT_EQ(sink.Written(), printed);
}

}  // namespace
