// run_index_bench - what keeping a Clipper index costs a run: the run through the program's
// command line over a table of `records` records (DATEI C(120), NR N(8)) where every second
// path holds C:\Daten, with one kept index on UPPER(DATEI) beside it, against the same run on
// the same table without the index; and the check that the run makes of the index before its
// first write, alone.
//
//   run_index_bench [records]     (default 1,000,000)
//
// The paths are German ones (umlauts, "ß"), from four folders in turn, each numbered, in two
// tables: numbered in the order of the records (documents filed one after the other: a run's
// keys leave and arrive in neighbouring pages), and scattered (the numbers in another order:
// neighbouring keys lie far apart, every change touches pages of its own, the worst case). The
// index is written once per table, in the German order, by the tests' own NTX writer
// (ntx_checker.py, which takes a while). Each pass runs on fresh synced copies of the table (and
// of the index), the two kinds of pass taking turns, best of three each:
//   without: `vellamor --verzeichnis ... --alt C:\Daten --neu D:\Akten --protokoll ...`;
//   with:    the same with the index beside the table: checked, the new keys shown to it in the
//            plan, each changed record's key replaced after its write, in batches under the
//            index lock, flushed at the end;
//   check:   AdsCheckIndexes through the engine on the table and index as they are before a run.
// After the last pass with the index, the engine's check must find it kept.
// During every pass with the index a reader, as the owner's programs read it, tries the index's
// shared lock every millisecond (its own open of the file, letting go at once): how often it
// found the index locked, and the longest it waited, from its first refused try to the granted
// one (the longest hold, as a reader sees it, give or take the millisecond between tries).
// Targets: with / without <= 2.0 (the table in record order); the check <= 0.5 s at 1,000,000
// records; a reader waits at most some 50 ms.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ace.h"
#include "dbf_test_support.h"
#include "program_bench.h"

namespace {

constexpr int kPasses = 3;
constexpr unsigned kPathWidth = 120;

void WriteTable(const std::string& path, std::uint32_t records, bool scattered) {
  dbf_test::WriteLargeDbf(path, {{"DATEI", 'C', kPathWidth}, {"NR", 'N', 8}}, records,
                          [scattered](std::uint32_t n, std::string* record) {
                            static const char* const kForms[] = {
                                "C:\\Daten\\B\x81ro\\M\x81ller Stra\xE1"
                                "e\\Akte %07u.pdf",                       // OEM 850: ü, ß
                                "E:\\Archiv\\\x8Erzte\\Befund %07u.pdf",  // Ä
                                "C:\\Daten\\\x99"
                                "ffentlich\\Brief %07u.txt",  // Ö
                                "E:\\Archiv\\Bau\\Plan %07u.pdf"};
                            char text[kPathWidth + 1];
                            const unsigned number = scattered ? (n * 2654435761u) % 10000000u : n;
                            const int length =
                                std::snprintf(text, sizeof text, kForms[n % 4], number);
                            record->replace(1, static_cast<std::size_t>(length), text);
                            const std::string nr = std::to_string(n);
                            record->replace(1 + kPathWidth + 8 - nr.size(), nr.size(), nr);
                          });
}

struct Setup {
  std::string table;  // work/vellamor.dbf
  std::string index;  // work/datei.ntx
  std::string masterTable;
  std::string masterIndex;
  std::string log;
};

std::vector<std::string> RunArguments(const Setup& setup) {
  return {"--verzeichnis", std::filesystem::path(setup.table).parent_path().native(),
          "--alt",         R"(C:\Daten)",
          "--neu",         R"(D:\Akten)",
          "--protokoll",   setup.log};
}

// What the reader saw of the index's lock during a pass.
struct ReaderFigures {
  long tries = 0;
  long refused = 0;
  double longestWaitMs = 0;
};

// A reader of the owner's kind beside the run: tries the index's shared lock (byte
// 1,000,000,000 of the .ntx) every millisecond until told to stop.
class Reader {
 public:
  explicit Reader(const std::string& index) : fd_(open(index.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) Fail("cannot open " + index + " for the reader");
    thread_ = std::thread([this] { Read(); });
  }
  ReaderFigures Stop() {
    stop_ = true;
    thread_.join();
    close(fd_);
    return figures_;
  }

 private:
  void Read() {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> waitingSince;
    while (!stop_) {
      struct flock range = dbf_test::LockRequest(F_RDLCK, {dbf_test::kClipperLockBase, 1});
      const bool granted = fcntl(fd_, F_OFD_SETLK, &range) == 0;
      const Clock::time_point now = Clock::now();
      ++figures_.tries;
      if (granted) {
        range.l_type = F_UNLCK;
        fcntl(fd_, F_OFD_SETLK, &range);
        if (waitingSince) {
          const double waited =
              std::chrono::duration<double, std::milli>(now - *waitingSince).count();
          figures_.longestWaitMs = std::max(figures_.longestWaitMs, waited);
          waitingSince.reset();
        }
      } else {
        ++figures_.refused;
        if (!waitingSince) waitingSince = now;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  int fd_;
  std::atomic<bool> stop_{false};
  ReaderFigures figures_;
  std::thread thread_;
};

ProcessFigures Pass(const Setup& setup, bool withIndex, ReaderFigures* reader = nullptr) {
  SyncedCopy(setup.masterTable, setup.table);
  std::filesystem::remove(setup.index);
  if (withIndex) SyncedCopy(setup.masterIndex, setup.index);
  std::filesystem::remove(setup.log);
  if (reader == nullptr) return RunProgram(RunArguments(setup));
  Reader beside(setup.index);
  const ProcessFigures run = RunProgram(RunArguments(setup));
  const ReaderFigures seen = beside.Stop();
  if (seen.longestWaitMs >= reader->longestWaitMs) *reader = seen;
  return run;
}

// Opens the table and its indexes through the engine, checks them; the check's time, and
// whether the index is kept.
double Check(const std::string& table, bool* kept) {
  ADSHANDLE connection = 0;
  ADSHANDLE handle = 0;
  ADSHANDLE indexes = 0;
  if (AdsConnect("/", &connection) != AE_SUCCESS ||
      AdsOpenTable(connection, table.c_str(), ADS_OEM, ADS_CHECKRIGHTS, 0, &handle) != AE_SUCCESS ||
      AdsOpenIndexesBeside(handle, &indexes) != AE_SUCCESS) {
    Fail("cannot open " + table + " and its index");
  }
  const auto start = std::chrono::steady_clock::now();
  if (AdsCheckIndexes(indexes) != AE_SUCCESS) Fail("the check failed");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  UNSIGNED16 state = 0;
  UNSIGNED16 collation = 0;
  char reason[2000];
  UNSIGNED16 length = sizeof reason;
  if (AdsGetIndexState(indexes, 1, &state, &collation, reason, &length) != AE_SUCCESS) {
    Fail("no state of the index");
  }
  *kept = state == ADS_INDEX_KEPT;
  if (!*kept) std::fprintf(stderr, "run_index_bench: not kept: %s\n", reason);
  AdsDisconnect(connection);
  return seconds;
}

// The passes over one table, and their figures.
void Measure(std::uint32_t records, bool scattered) {
  const dbf_test::TempDir masters;
  const dbf_test::TempDir work;
  const Setup setup{work.File("vellamor.dbf"), work.File("datei.ntx"), masters.File("vellamor.dbf"),
                    masters.File("datei.ntx"), masters.File("lauf.csv")};
  const char* layout = scattered ? "scattered" : "in record order";
  std::printf("making the table of %u records (paths %s) and its index in %s ...\n", records,
              layout, masters.Path().c_str());
  std::fflush(stdout);
  WriteTable(setup.masterTable, records, scattered);
  dbf_test::WriteNtxIndependently(setup.masterIndex, setup.masterTable, "UPPER(DATEI)",
                                  dbf_test::NtxOrder::kGerman);

  ProcessFigures without;
  ProcessFigures with;
  ReaderFigures reader;  // of the pass where it waited longest
  double check = 1e9;
  bool kept = false;
  for (int pass = 0; pass < kPasses; ++pass) {
    Keep(without, Pass(setup, false));
    SyncedCopy(setup.masterTable, setup.table);
    SyncedCopy(setup.masterIndex, setup.index);
    check = std::min(check, Check(setup.table, &kept));
    if (!kept) Fail("the index is not kept before the run");
    Keep(with, Pass(setup, true, &reader));
  }
  Check(setup.table, &kept);
  if (!kept) Fail("the run did not keep the index");
  const std::uint32_t changes = records / 2;
  std::printf(
      "%u records, paths %s, %u changing, best of %d passes taking turns, each on fresh "
      "synced copies; %u cores\n",
      records, layout, changes, kPasses, std::thread::hardware_concurrency());
  PrintLine("run without an index", without, changes);
  PrintLine("run keeping an index on UPPER(DATEI)", with, changes);
  std::printf("  %-44s %8.3f s\n", "the check of the index alone", check);
  if (scattered) {
    std::printf("  %-44s %8.3f\n", "with / without (the worst case)",
                with.seconds / without.seconds);
  } else {
    PrintRatio("with / without", with.seconds / without.seconds, 2.0);
  }
  PrintRatio("the check, s per 1,000,000 records / 0.5", check * 1e6 / records / 0.5, 1.0);
  std::printf(
      "  a reader beside the run (the pass it waited longest in): %ld of %ld tries found "
      "the index locked; it waited %.1f ms at most\n",
      reader.refused, reader.tries, reader.longestWaitMs);
  PrintRatio("the longest wait of a reader / 50 ms", reader.longestWaitMs / 50.0, 1.0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t records =
      argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1'000'000u;
  Measure(records, false);
  Measure(records, true);
  return 0;
}
