// undo_bench - what `--rueckgaengig` costs against the run whose log it undoes, and how much
// memory it takes: both through the program's command line, each in a process of its own, on
// the demo table's layout (DATEI C(120), NR N(8), DATUM D, GEPRUEFT L), every record's path
// holding C:\Daten.
//
//   undo_bench [records [large records [corrected records]]]     (defaults 1,000,000, none, none)
//
// The run replaces C:\Daten by D:\Akten in every record and writes its log (--protokoll); one
// such run makes the log and the table as the run left it. Then, each pass on a fresh synced
// copy of its table, the passes taking turns, best of three each:
//   run:   `vellamor --verzeichnis ... --alt C:\Daten --neu D:\Akten --protokoll ...`, a new log
//          each time;
//   undo:  `vellamor --rueckgaengig <the log>` on the table as the run left it (every record
//          locked, read again and put back, last line first; the log read forward, then from
//          its end);
//   again: the same undo once more on the table it put back (every record locked and read,
//          nothing written).
// Both print a line per change, to /dev/null. The first undo's table is compared with the one
// before the run, byte for byte (but for the header's date). Peak memory is the process's peak
// resident set (wait4). With `large records`, one run and one undo over that many records: the
// undo's peak memory must not grow with its log. With `corrected records`, one undo of a log in
// which every record's planned line is followed (a stretch later, as the run writes them) by a
// corrected one, as when another program rewrote every record between the plan and its lock: the
// undo's peak memory with that many corrected lines. Targets: undo / run <= 1.5; the undo's peak
// memory at `records` changes and at `corrected records` corrected lines <= 64 MB.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dbf_test_support.h"
#include "demo_table.h"
#include "program_bench.h"

namespace {

constexpr int kPasses = 3;

// The file's bytes without the header's date of the last change (bytes 1 to 3), which a write
// sets to today.
std::string WithoutDate(const std::string& path) {
  std::string bytes = dbf_test::ReadFileBytes(path);
  if (bytes.size() >= 4) bytes.replace(1, 3, 3, '\0');
  return bytes;
}

struct Setup {
  std::string work;      // the table's directory for every pass
  std::string table;     // work/vellamor.dbf
  std::string before;    // the table before the run
  std::string afterRun;  // the table as the run left it
  std::string log;       // the run's log, naming `table`
  std::string runLog;    // where the timed runs write theirs
};

std::vector<std::string> RunArguments(const Setup& setup) {
  return {"--verzeichnis", setup.work,    "--alt",       R"(C:\Daten)",
          "--neu",         R"(D:\Akten)", "--protokoll", setup.runLog};
}

// The demo table of `records` records, and one run over it that leaves its log.
Setup Prepare(const dbf_test::TempDir& masters, const dbf_test::TempDir& work,
              std::uint32_t records) {
  Setup setup{work.Path(),
              work.File("vellamor.dbf"),
              masters.File("before.dbf"),
              masters.File("after.dbf"),
              masters.File("umzug.csv"),
              work.File("lauf.csv")};
  std::filesystem::remove(setup.log);
  WriteDemoTable(work.Path(), records);
  std::filesystem::copy_file(setup.table, setup.before,
                             std::filesystem::copy_options::overwrite_existing);
  std::vector<std::string> arguments = RunArguments(setup);
  arguments.back() = setup.log;
  RunProgram(arguments);
  std::filesystem::copy_file(setup.table, setup.afterRun,
                             std::filesystem::copy_options::overwrite_existing);
  return setup;
}

// The run's log with a corrected line for each of its lines, written a stretch of lines later
// (the run writes a record's correction while it applies the stretch planned before): the old
// path as another program left it ("~" at its end), the same new path. The demo table's paths
// hold neither ";" nor a quote, so a line's fields are what lies between its separators.
void AddCorrections(const std::string& log, const std::string& corrected) {
  constexpr std::size_t kStretchLines = 60000;
  std::ifstream in(log, std::ios::binary);
  std::ofstream out(corrected, std::ios::binary | std::ios::trunc);
  std::string line;
  std::getline(in, line);
  out << line << '\n';
  std::vector<std::string> corrections;
  const auto flush = [&] {
    for (const std::string& correction : corrections) out << correction;
    corrections.clear();
  };
  while (std::getline(in, line)) {
    out << line << '\n';
    std::vector<std::size_t> separators;
    for (std::size_t at = line.find(';'); at != std::string::npos; at = line.find(';', at + 1)) {
      separators.push_back(at);
    }
    if (separators.size() != 5 || line.compare(separators[0] + 1, 7, "geplant") != 0) {
      Fail("a line of the run's log is not as expected: " + line);
    }
    corrections.push_back(line.substr(0, separators[0] + 1) + "korrigiert" +
                          line.substr(separators[1], separators[4] - separators[1]) + "~" +
                          line.substr(separators[4]) + "\n");
    if (corrections.size() == kStretchLines) flush();
  }
  flush();
  if (!out) Fail("cannot write " + corrected);
}

ProcessFigures RunPass(const Setup& setup) {
  SyncedCopy(setup.before, setup.table);
  std::filesystem::remove(setup.runLog);
  return RunProgram(RunArguments(setup));
}

ProcessFigures UndoPass(const Setup& setup, bool again) {
  if (!again) SyncedCopy(setup.afterRun, setup.table);
  return RunProgram({"--rueckgaengig", setup.log});
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t records =
      argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1'000'000u;
  const std::uint32_t large =
      argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 0;
  const std::uint32_t corrected =
      argc > 3 ? static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 0;
  const dbf_test::TempDir masters;
  const dbf_test::TempDir work;
  std::printf("making the table of %u records and its run's log in %s ...\n", records,
              masters.Path().c_str());
  std::fflush(stdout);
  const Setup setup = Prepare(masters, work, records);

  ProcessFigures run;
  ProcessFigures undo;
  ProcessFigures again;
  for (int pass = 0; pass < kPasses; ++pass) {
    Keep(run, RunPass(setup));
    Keep(undo, UndoPass(setup, false));
    if (pass == 0 && WithoutDate(setup.table) != WithoutDate(setup.before)) {
      Fail("the undo did not put the table back as it was before the run");
    }
    Keep(again, UndoPass(setup, true));
  }
  std::printf("%u changes, best of %d passes taking turns, each on a fresh synced copy; %u cores\n",
              records, kPasses, std::thread::hardware_concurrency());
  PrintLine("run (--protokoll, a line per change printed)", run, records);
  PrintLine("undo of its log (every record put back)", undo, records);
  PrintLine("the same undo again (nothing to put back)", again, records);
  PrintRatio("undo / run", undo.seconds / run.seconds, 1.5);
  PrintRatio("undo's peak memory, MB / 64", undo.peakMegabytes / 64, 1.0);
  std::fflush(stdout);

  if (large > 0) {
    std::filesystem::remove(setup.before);
    std::filesystem::remove(setup.afterRun);
    const Setup big = Prepare(masters, work, large);
    const ProcessFigures bigUndo = UndoPass(big, false);
    std::printf("%u changes, one undo:\n", large);
    PrintLine("undo of its log (every record put back)", bigUndo, large);
    std::printf("  the undo's peak memory: %.1f MB at %u changes, %.1f MB at %u changes\n",
                undo.peakMegabytes, records, bigUndo.peakMegabytes, large);
    std::fflush(stdout);
  }

  if (corrected > 0) {
    const Setup withCorrections = Prepare(masters, work, corrected);
    const std::string log = masters.File("korrigiert.csv");
    AddCorrections(withCorrections.log, log);
    std::filesystem::remove(withCorrections.log);
    SyncedCopy(withCorrections.afterRun, withCorrections.table);
    const ProcessFigures correctedUndo = RunProgram({"--rueckgaengig", log});
    std::printf("%u changes, each corrected (%u lines), one undo:\n", corrected, 2 * corrected);
    PrintLine("undo of its log (every record put back)", correctedUndo, corrected);
    PrintRatio("undo's peak memory, MB / 64", correctedUndo.peakMegabytes / 64, 1.0);
  }
  return 0;
}
