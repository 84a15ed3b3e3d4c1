// late_pass_bench - what the pass for late changes costs a run: the run of "Starten"
// (RunPathRewrite, as the window and the command line call it) over 1,000,000 records (DATEI
// C(120), NR N(8)), every second path holding C:\Daten, no other program changing anything, so that
// the pass reads the whole range again in blocks and finds nothing.
//
//   late_pass_bench [records]     (default 1,000,000)
//
// Each pass on a fresh synced copy of the table, best of three:
//   run:       the whole run, its log in a folder of the benchmark's;
//   tail:      the run from the moment its last record was saved to its end: the pass for late
//              changes (reading every record again, the rule applied to those the run did not
//              write), the reload, the stand at the end and the final flush;
//   forecast:  a block-read pass over the same records on its own (ForecastRun), what the pass
//              for late changes does but for the set of records written.
// The tail's share of the run is the price of the pass (target: at most a tenth of the run).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "dbf_test_support.h"
#include "path_run.h"
#include "plan.h"
#include "program_bench.h"
#include "table_opener.h"

namespace {

constexpr int kPasses = 3;
constexpr unsigned kPathWidth = 120;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

void WriteTable(const std::string& path, std::uint32_t records) {
  dbf_test::WriteLargeDbf(
      path, {{"DATEI", 'C', kPathWidth}, {"NR", 'N', 8}}, records,
      [](std::uint32_t n, std::string* record) {
        char text[kPathWidth + 1];
        const int length = std::snprintf(
            text, sizeof text,
            n % 2 != 0 ? "C:\\Daten\\Akten\\Akte %07u.pdf" : "E:\\Archiv\\Akten\\Akte %07u.pdf", n);
        record->replace(1, static_cast<std::size_t>(length), text);
        const std::string nr = std::to_string(n);
        record->replace(1 + kPathWidth + 8 - nr.size(), nr.size(), nr);
      });
}

// Notes when the last record is saved.
class LastSaved : public RunListener {
 public:
  void Saved(const SavedChange& /*change*/) override { at = Clock::now(); }
  Clock::time_point at;
};

struct Figures {
  double run = 1e9;
  double tail = 1e9;
  double forecast = 1e9;
};

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t records =
      argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1'000'000u;
  const dbf_test::TempDir masters;
  const dbf_test::TempDir work;
  const std::string master = masters.File("vellamor.dbf");
  const std::string table = work.File("vellamor.dbf");
  std::printf("making the table of %u records in %s ...\n", records, masters.Path().c_str());
  std::fflush(stdout);
  WriteTable(master, records);
  const RunTexts texts{R"(C:\Daten)", R"(D:\Akten)"};

  Figures best;
  std::uint32_t changed = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    SyncedCopy(master, table);
    {
      TableOpener components;
      components.OpenTable(work.Path());
      const Clock::time_point start = Clock::now();
      const ForecastResult forecast = ForecastRun(*components.table, texts);
      best.forecast = std::min(best.forecast, Seconds(start, Clock::now()));
      if (forecast.changing != records / 2 + records % 2) Fail("the forecast is not as planned");
    }
    TableOpener components;
    components.OpenTable(work.Path());
    std::filesystem::remove(work.File("lauf.csv"));
    LastSaved listener;
    const Clock::time_point start = Clock::now();
    const RunSummary summary = RunPathRewrite(*components.table, texts,
                                              RunOptions{work.File("lauf.csv"), nullptr}, listener);
    const Clock::time_point end = Clock::now();
    changed = summary.changed;
    if (summary.caughtLate != 0 || summary.stillChanging != 0) Fail("late changes where none were");
    best.run = std::min(best.run, Seconds(start, end));
    best.tail = std::min(best.tail, Seconds(listener.at, end));
  }
  std::printf("%u records, %u changed, best of %d passes, each on a fresh synced copy; %u cores\n",
              records, changed, kPasses, std::thread::hardware_concurrency());
  std::printf("  %-58s %8.3f s\n", "run", best.run);
  std::printf("  %-58s %8.3f s\n", "tail: the pass for late changes, the reload, the flush",
              best.tail);
  std::printf("  %-58s %8.3f s\n", "a block-read pass alone (the forecast)", best.forecast);
  PrintRatio("tail / run", best.tail / best.run, 0.10);
  return 0;
}
