// output_bench - what printing costs the command line's run, on Linux and on Windows (under
// wine): the run of the demo table (every record changing, so a line each) through the command
// line's own code in this process (RunFromCommandLine into ProgramOutput), its standard output
// pointed at each target in turn, against the same run whose lines are dropped unformatted
// (an ostream without a buffer):
//
//   output_bench [records]     (default 100,000)
//
// Targets: a file, the null device (/dev/null, NUL), and the console, when standard output is
// one as the benchmark starts (run it under `script -qc "..." /dev/null > out.txt`, which gives
// it a terminal on Linux and a console under wine; the figures are at the end of out.txt). Each
// pass on a fresh copy of the table, with a new log, the targets taking turns, best of five.
// Printing's share of a run: (target - dropped) / target; target: at most 0.10.
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "dbf_test_support.h"
#include "demo_table.h"
#include "program_output.h"
#include "run_command.h"

namespace {

constexpr int kPasses = 5;

#ifdef _WIN32
constexpr const char* kNullDevice = "NUL";
int OpenForWriting(const std::string& path) {
  return ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
}
int Duplicate(int fd) { return ::_dup(fd); }
void Redirect(int from, int to) { ::_dup2(from, to); }
void CloseFile(int fd) { ::_close(fd); }
#else
constexpr const char* kNullDevice = "/dev/null";
int OpenForWriting(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}
int Duplicate(int fd) { return ::dup(fd); }
void Redirect(int from, int to) { ::dup2(from, to); }
void CloseFile(int fd) { ::close(fd); }
#endif

// A file's text as the program printed it (on Windows the sink wrote CR LF).
std::string WithLineFeeds(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "output_bench: %s\n", why.c_str());
  std::exit(1);
}

struct Target {
  const char* name;
  std::string path;  // where standard output goes; empty: the console it started with
  bool dropped;      // the lines dropped before they are formatted: the run alone
  double best = 1e9;
  double sinkAlone = 1e9;  // the run's output written straight to the sink, in buffer-sized pieces
};

class Bench {
 public:
  explicit Bench(std::uint32_t records) : records_(records) {
    WriteDemoTable(work_.Path(), records);
    std::filesystem::copy_file(dbf_test::FsPath(Table()),
                               dbf_test::FsPath(master_.File("vellamor.dbf")));
  }

  // One run through the command line's code, its output to standard output as it now is (or
  // nowhere); seconds.
  double Pass(bool dropped) {
    // Removed first: on Windows the C++ library takes every two files for the same one and
    // refuses to overwrite.
    std::filesystem::remove(dbf_test::FsPath(Table()));
    std::filesystem::copy_file(dbf_test::FsPath(master_.File("vellamor.dbf")),
                               dbf_test::FsPath(Table()));
    std::filesystem::remove(dbf_test::FsPath(Log()));
    RunArguments arguments;
    arguments.directory = work_.Path();
    arguments.oldText = R"(C:\Daten)";
    arguments.newText = R"(D:\Akten)";
    arguments.logFile = Log();
    const auto start = std::chrono::steady_clock::now();
    if (dropped) {
      std::ostream nowhere(nullptr);
      RunFromCommandLine(arguments, {}, nowhere);
    } else {
      ProgramOutput output(StandardOutputSink());
      RunFromCommandLine(arguments, {}, output.Stream());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  // The run's output, as a pass to a file left it, written straight to standard output in
  // pieces of the buffer's size: what the target itself costs; seconds.
  static double SinkAlone(const std::string& output) {
    const std::unique_ptr<OutputSink> sink = StandardOutputSink();
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < output.size(); at += ProgramOutput::kBufferBytes) {
      sink->Write(std::string_view(output).substr(at, ProgramOutput::kBufferBytes));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  std::string Scratch(const std::string& name) const { return master_.File(name); }
  std::uint32_t Records() const { return records_; }

 private:
  std::string Table() const { return work_.File("vellamor.dbf"); }
  std::string Log() const { return master_.File("lauf.csv"); }

  std::uint32_t records_;
  dbf_test::TempDir work_;
  dbf_test::TempDir master_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t records =
      argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 100000;
  Bench bench(records);
  std::vector<Target> targets = {{"a file", bench.Scratch("output.txt"), false},
                                 {kNullDevice, kNullDevice, false},
                                 {"dropped (the run alone)", "", true}};
  const bool console = StandardOutputSink()->IsConsole();
  if (console) targets.push_back({"the console", "", false});
  const int standardOutput = Duplicate(1);
  std::string printed;  // what the first pass to the file printed
  for (int pass = 0; pass < kPasses; ++pass) {
    for (Target& target : targets) {
      std::fflush(stdout);
      if (!target.path.empty()) {
        const int fd = OpenForWriting(target.path);
        if (fd < 0) Fail("cannot open " + target.path);
        Redirect(fd, 1);
        CloseFile(fd);
      }
      target.best = std::min(target.best, bench.Pass(target.dropped));
      if (!target.dropped && !printed.empty()) {
        target.sinkAlone = std::min(target.sinkAlone, Bench::SinkAlone(printed));
      }
      Redirect(standardOutput, 1);
      if (printed.empty()) printed = WithLineFeeds(dbf_test::ReadFileBytes(targets[0].path));
    }
  }
  const double runAlone =
      std::find_if(targets.begin(), targets.end(), [](const Target& t) { return t.dropped; })->best;
  std::fprintf(stderr,
               "\noutput_bench: %u records, every one changed, a line each; best of %d passes, "
               "%u cores\n",
               bench.Records(), kPasses, std::thread::hardware_concurrency());
  for (const Target& target : targets) {
    if (target.dropped) {
      std::fprintf(stderr, "  %-26s %8.3f s\n", target.name, target.best);
      continue;
    }
    const double share = (target.best - runAlone) / target.best;
    std::fprintf(stderr,
                 "  %-26s %8.3f s   printing's share %.3f (target 0.10%s); the same bytes "
                 "written straight to it %.3f s\n",
                 target.name, target.best, share, share <= 0.10 ? ", met" : ", not reached",
                 target.sinkAlone);
  }
  if (!console) {
    std::fprintf(stderr, "  (no console: standard output is none; start it under script)\n");
  }
  return 0;
}
