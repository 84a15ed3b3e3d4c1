// file_server_measure - the measurements of the file-server benchmark. file_server_bench runs it
// once it has mounted WORK/folder twice through delaying_fs: at WORK/delayed, waiting DELAY_US
// for every request, and at WORK/direct, waiting nothing; each mount counts what it serves in
// WORK/<mount>.counts (request_counts.h). Everything else it writes goes into WORK/local.
//
//   file_server_measure WORK DELAY_US RECORDS LARGE
//
// First it checks that the mount is what a file server's clients see: a byte written into the
// folder is read through the mount at once and the file's size follows at once (nothing cached),
// and the locks of two opens through the mount and of a program on the folder itself exclude
// each other (records' byte-range locks, the open's flock), as on a server.
//
// Then, on a table of RECORDS records (DATEI C(120), NR N(8)) where one path in a hundred holds
// C:\Daten, on the delayed mount unless said otherwise, each pass on a fresh synced copy written
// into the folder directly, best of kPasses passes taking turns:
//   run:       `vellamor --verzeichnis WORK/delayed --alt C:\Daten --neu D:\Akten --protokoll L`,
//              its log L on the local disk, as the program keeps it by default;
//   no delay:  the same run on the direct mount;
//   forecast:  the same with --probelauf (reads, writes nothing);
//   floor:     the fewest requests a run needs, as system calls: the table opened with its share
//              lock (flock), its header read, the table read in blocks of a megabyte, then for
//              each record whose path holds C:\Daten its lock, read, write and unlock; fdatasync,
//              close;
//   per record: lock, read, write, unlock of every record through the engine's C API, as a
//              Clipper-compatible program's loop replaces a field (the engine writes only a
//              record whose bytes changed), and AdsFlushFileBuffers: one pass, since it takes
//              some three round trips a record;
//   window:    "Prüfung" in the real window (offscreen), until its first page is painted.
// Each with its time and its round trips (requests a client waited for), in all and a record.
// The round-trip floor of the run is the floor's round trips times the delay as the file system
// took it (its mean wait during the run), plus the run without delay. Target: run <= 1.25 x the
// round-trip floor. Then the same but the per-record loop and the window over LARGE records (0:
// none).
//
// Its parts, in order: the table; the mounts and their checks; the passes; the window, in a
// process of its own; the report.
#include <fcntl.h>
#include <linux/fuse.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ace.h"
#include "ads_table.h"
#include "adv_glow_button.h"
#include "dbf_test_support.h"
#include "path_rule.h"
#include "program_bench.h"
#include "request_counts.h"
#include "window_bench.h"
#include "window_parts.h"

namespace {

constexpr int kPasses = 3;
constexpr unsigned kPathWidth = 120;
constexpr std::uint32_t kMatchEvery = 100;
constexpr std::size_t kBlockBytes = 1 << 20;
const RunTexts kTexts{R"(C:\Daten)", R"(D:\Akten)"};

// --- The table ------------------------------------------------------------------------------

void WriteTable(const std::string& path, std::uint32_t records) {
  dbf_test::WriteLargeDbf(path, {{"DATEI", 'C', kPathWidth}, {"NR", 'N', 8}}, records,
                          [](std::uint32_t n, std::string* record) {
                            char text[kPathWidth + 1];
                            const int length = std::snprintf(
                                text, sizeof text,
                                n % kMatchEvery == 1 ? R"(C:\Daten\Akten\Brief %07u.pdf)"
                                                     : R"(E:\Archiv\Akten\Brief %07u.pdf)",
                                n);
                            record->replace(1, static_cast<std::size_t>(length), text);
                            const std::string nr = std::to_string(n);
                            record->replace(1 + kPathWidth + 8 - nr.size(), nr.size(), nr);
                          });
}

std::uint32_t Changing(std::uint32_t records) { return (records + kMatchEvery - 1) / kMatchEvery; }

// The table's layout, from its header.
struct Layout {
  std::uint32_t records;
  std::uint16_t headerLength;
  std::uint16_t recordLength;
};

Layout ReadLayout(int fd) {
  unsigned char header[12];
  if (pread(fd, header, sizeof header, 0) != sizeof header) Fail("cannot read the header");
  return {
      static_cast<std::uint32_t>(header[4] | header[5] << 8 | header[6] << 16 | header[7] << 24),
      static_cast<std::uint16_t>(header[8] | header[9] << 8),
      static_cast<std::uint16_t>(header[10] | header[11] << 8)};
}

// The run's rule on the path field's kPathWidth bytes, in place; whether they changed.
bool ChangePath(char* field) {
  std::string_view path(field, kPathWidth);
  path = path.substr(0, path.find_last_not_of(' ') + 1);
  const std::optional<std::string> changed = ChangedPath(path, kTexts);
  if (!changed || changed->size() > kPathWidth) return false;
  std::memset(field, ' ', kPathWidth);
  std::memcpy(field, changed->data(), changed->size());
  return true;
}

// Read in the folder itself: how many paths begin with the new text.
std::uint32_t ChangedRecords(const std::string& table) {
  const int fd = open(table.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open " + table);
  const Layout layout = ReadLayout(fd);
  std::string records(std::size_t{layout.records} * layout.recordLength, '\0');
  if (pread(fd, records.data(), records.size(), layout.headerLength) !=
      static_cast<ssize_t>(records.size())) {
    Fail("cannot read " + table);
  }
  close(fd);
  const std::string_view newText = kTexts.newText;
  std::uint32_t changed = 0;
  for (std::size_t at = 1; at < records.size(); at += layout.recordLength) {
    if (std::string_view(records).substr(at, newText.size()) == newText) ++changed;
  }
  return changed;
}

// --- The mounts -----------------------------------------------------------------------------

struct Mount {
  std::string directory;
  std::string countsFile;
  const RequestCounts* counts;
  std::string Table() const { return directory + "/vellamor.dbf"; }
};

struct Setup {
  std::string folder;  // the folder itself
  Mount delayed;
  Mount direct;
  double delayMicroseconds;
  std::string local;  // masters and logs, on the local disk
  std::string FolderTable() const { return folder + "/vellamor.dbf"; }
  std::string Log() const { return local + "/lauf.csv"; }
};

Mount MapMount(const std::string& work, const char* name) {
  const std::string counts = work + "/" + name + ".counts";
  const RequestCounts* mapped = MapRequestCounts(counts);
  if (mapped == nullptr) Fail("cannot map " + counts + ": " + std::strerror(errno));
  return {work + "/" + name, counts, mapped};
}

int OpenOrFail(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) Fail("cannot open " + path + ": " + std::strerror(errno));
  return fd;
}

void Expect(bool holds, const std::string& what) {
  if (!holds) Fail("the mount is not as a file server's: " + what);
}

// What is written into the folder reads through the mount at once, data and size.
void CheckNothingCached(const Setup& setup) {
  const int native = OpenOrFail(setup.FolderTable());
  const int mounted = OpenOrFail(setup.delayed.Table());
  char byte = 0;
  Expect(pread(mounted, &byte, 1, 0) == 1, "a read through the mount failed");
  const char other = static_cast<char>(byte ^ 1);
  Expect(pwrite(native, &other, 1, 0) == 1 && pread(mounted, &byte, 1, 0) == 1 && byte == other,
         "a byte written into the folder does not read through the mount at once");
  struct stat before {};
  struct stat after {};
  Expect(fstat(mounted, &before) == 0 && pwrite(native, &byte, 1, before.st_size) == 1 &&
             fstat(mounted, &after) == 0 && after.st_size == before.st_size + 1,
         "a size changed in the folder does not show through the mount at once");
  close(native);
  close(mounted);
}

// Two opens through the mount and a program on the folder itself: each one's record locks and
// flock exclude the others', as on a server.
void CheckLocksPassThrough(const Setup& setup) {
  const int first = OpenOrFail(setup.delayed.Table());
  const int second = OpenOrFail(setup.delayed.Table());
  const int native = OpenOrFail(setup.FolderTable());
  using dbf_test::SetClipperRecordLock;
  Expect(SetClipperRecordLock(first, F_WRLCK, 1), "a record lock through the mount was refused");
  Expect(!SetClipperRecordLock(second, F_WRLCK, 1), "two opens through the mount lock one record");
  Expect(!SetClipperRecordLock(native, F_WRLCK, 1),
         "a program on the folder locks a record locked through the mount");
  Expect(SetClipperRecordLock(native, F_WRLCK, 2) && !SetClipperRecordLock(first, F_WRLCK, 2),
         "the mount locks a record that a program on the folder holds");
  Expect(SetClipperRecordLock(first, F_UNLCK, 1) && SetClipperRecordLock(second, F_WRLCK, 1),
         "a record unlocked through the mount stays locked");
  Expect(flock(first, LOCK_SH | LOCK_NB) == 0, "a shared flock through the mount was refused");
  Expect(flock(native, LOCK_EX | LOCK_NB) != 0 && flock(second, LOCK_EX | LOCK_NB) != 0,
         "an exclusive flock is granted beside a shared one through the mount");
  close(first);
  close(second);
  close(native);
}

// --- The passes -----------------------------------------------------------------------------

struct Figures {
  double seconds = 1e9;
  RequestTally requests;
};

// The counts once every file opened through the mount is released again: a client's close
// returns before its release reaches the file system.
RequestTally SettledTally(const Mount& mount) {
  for (int i = 0; i < 1000; ++i) {
    const RequestTally tally = ReadTally(*mount.counts);
    if (tally.served[FUSE_OPEN] == tally.served[FUSE_RELEASE] &&
        tally.served[FUSE_OPENDIR] == tally.served[FUSE_RELEASEDIR]) {
      return tally;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Fail("files opened through " + mount.directory + " stay open");
}

Figures Measured(const Mount& mount, const std::function<void()>& step) {
  const RequestTally before = SettledTally(mount);
  const auto start = std::chrono::steady_clock::now();
  step();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {seconds, SettledTally(mount) - before};
}

void KeepFastest(Figures& best, const Figures& pass) {
  if (pass.seconds < best.seconds) best = pass;
}

std::vector<std::string> RunArguments(const Setup& setup, const Mount& mount, bool forecast) {
  std::vector<std::string> arguments = {"--verzeichnis", mount.directory, "--alt",
                                        kTexts.oldText,  "--neu",         kTexts.newText};
  if (forecast) {
    arguments.push_back("--probelauf");
  } else {
    arguments.insert(arguments.end(), {"--protokoll", setup.Log()});
  }
  return arguments;
}

// What a pass must leave in the folder's table: every planned path changed, or none.
void CheckChanged(const Setup& setup, std::uint32_t expected, const char* pass) {
  const std::uint32_t changed = ChangedRecords(setup.FolderTable());
  if (changed != expected) {
    Fail(std::string(pass) + " left " + std::to_string(changed) + " paths changed, not " +
         std::to_string(expected));
  }
}

// The program's run (or forecast) on `mount`, on a fresh copy of `master`.
Figures ProgramPass(const Setup& setup, const std::string& master, std::uint32_t records,
                    const Mount& mount, bool forecast) {
  SyncedCopy(master, setup.FolderTable());
  std::filesystem::remove(setup.Log());
  const Figures figures =
      Measured(mount, [&] { (void)RunProgram(RunArguments(setup, mount, forecast)); });
  CheckChanged(setup, forecast ? 0 : Changing(records), forecast ? "the forecast" : "the run");
  return figures;
}

// The floor's system calls on the table through `mount`.
void PlannedFloor(const Mount& mount) {
  const int fd = OpenOrFail(mount.Table());
  if (flock(fd, LOCK_SH | LOCK_NB) != 0) Fail("the share lock was refused");
  const Layout layout = ReadLayout(fd);
  const std::uint32_t blockRecords = kBlockBytes / layout.recordLength;
  // On pages of its own: FUSE passes a direct read on in as many pages as a request holds, so
  // that a block straddling one page more would take a second request.
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t blockBytes = std::size_t{blockRecords} * layout.recordLength;
  const std::unique_ptr<char, decltype(&std::free)> block(
      static_cast<char*>(std::aligned_alloc(page, (blockBytes + page - 1) / page * page)),
      &std::free);
  std::vector<std::uint32_t> planned;
  for (std::uint32_t first = 1; first <= layout.records; first += blockRecords) {
    const std::uint32_t count = std::min(blockRecords, layout.records - first + 1);
    const std::size_t bytes = std::size_t{count} * layout.recordLength;
    const off_t at = layout.headerLength + off_t{first - 1} * layout.recordLength;
    if (pread(fd, block.get(), bytes, at) != static_cast<ssize_t>(bytes)) Fail("pread");
    for (std::uint32_t i = 0; i < count; ++i) {
      if (ChangePath(block.get() + std::size_t{i} * layout.recordLength + 1)) {
        planned.push_back(first + i);
      }
    }
  }
  std::string record(layout.recordLength, '\0');
  for (const std::uint32_t n : planned) {
    const off_t at = layout.headerLength + off_t{n - 1} * layout.recordLength;
    if (!dbf_test::SetClipperRecordLock(fd, F_WRLCK, n)) Fail("lock");
    if (pread(fd, record.data(), record.size(), at) != static_cast<ssize_t>(record.size())) {
      Fail("pread");
    }
    if (ChangePath(record.data() + 1) &&
        pwrite(fd, record.data(), record.size(), at) != static_cast<ssize_t>(record.size())) {
      Fail("pwrite");
    }
    if (!dbf_test::SetClipperRecordLock(fd, F_UNLCK, n)) Fail("unlock");
  }
  if (fdatasync(fd) != 0) Fail("fdatasync");
  close(fd);
}

[[noreturn]] void FailInEngine(const char* call) {
  UNSIGNED32 code = 0;
  char text[600] = {};
  UNSIGNED16 length = sizeof text;
  AdsGetLastError(&code, text, &length);
  Fail(std::string(call) + " failed: " + text);
}

// The per-record loop through the C API on the table through `mount`.
void PerRecordLoop(const Mount& mount) {
  ADSHANDLE connection = 0;
  ADSHANDLE table = 0;
  if (AdsConnect(mount.directory.c_str(), &connection) != AE_SUCCESS) FailInEngine("AdsConnect");
  if (AdsOpenTable(connection, mount.Table().c_str(), ADS_OEM, ADS_CHECKRIGHTS, 0, &table) !=
      AE_SUCCESS) {
    FailInEngine("AdsOpenTable");
  }
  if (AdsGotoTop(table) != AE_SUCCESS) FailInEngine("AdsGotoTop");
  UNSIGNED16 atEnd = 0;
  for (UNSIGNED32 recno = 1; AdsAtEOF(table, &atEnd) == AE_SUCCESS && atEnd == 0; ++recno) {
    if (AdsLockRecord(table, recno) != AE_SUCCESS) FailInEngine("AdsLockRecord");
    char field[kPathWidth];
    UNSIGNED32 length = sizeof field;
    if (AdsGetField(table, 1, reinterpret_cast<UNSIGNED8*>(field), &length) != AE_SUCCESS) {
      FailInEngine("AdsGetField");
    }
    ChangePath(field);
    if (AdsSetField(table, 1, reinterpret_cast<const UNSIGNED8*>(field), length) != AE_SUCCESS) {
      FailInEngine("AdsSetField");
    }
    if (AdsWriteRecord(table) != AE_SUCCESS) FailInEngine("AdsWriteRecord");
    if (AdsUnlockRecord(table, recno) != AE_SUCCESS) FailInEngine("AdsUnlockRecord");
    if (AdsSkip(table, 1) != AE_SUCCESS) FailInEngine("AdsSkip");
  }
  if (AdsFlushFileBuffers(table) != AE_SUCCESS) FailInEngine("AdsFlushFileBuffers");
  if (AdsCloseTable(table) != AE_SUCCESS || AdsDisconnect(connection) != AE_SUCCESS) {
    FailInEngine("closing");
  }
}

Figures LoopPass(const Setup& setup, const std::string& master, std::uint32_t records,
                 const std::function<void(const Mount&)>& loop, const char* name) {
  SyncedCopy(master, setup.FolderTable());
  const Figures figures = Measured(setup.delayed, [&] { loop(setup.delayed); });
  CheckChanged(setup, Changing(records), name);
  return figures;
}

// --- The window, in a process of its own ----------------------------------------------------

// Prints "<milliseconds> <round trips> <breakdown>" for "Prüfung" on the table in `directory`
// and the paint of the first page, counted in `countsFile`.
int MeasureWindow(int argc, char** argv, const QString& directory, const std::string& countsFile) {
  const RequestCounts* counts = MapRequestCounts(countsFile);
  if (counts == nullptr) Fail("cannot map " + countsFile);
  return MeasureInWindow(argc, argv, directory, [counts](MainWindow& form) {
    const RequestTally before = ReadTally(*counts);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(CheckButton(form), Qt::LeftButton);
    form.repaint();
    const double milliseconds = clock.nsecsElapsed() / 1e6;
    // The table stays open: no release is awaited.
    const RequestTally requests = ReadTally(*counts) - before;
    if (!Table(form).Active()) {
      std::fprintf(stderr, "the table did not open\n");
      return false;
    }
    std::printf("%.3f %llu %s\n", milliseconds,
                static_cast<unsigned long long>(requests.RoundTrips()),
                requests.Breakdown().c_str());
    return true;
  });
}

struct WindowFigures {
  double milliseconds = 1e9;
  std::uint64_t roundTrips = 0;
  std::string breakdown;
};

WindowFigures WindowPass(const Setup& setup, const std::string& master) {
  SyncedCopy(master, setup.FolderTable());
  // The window counts from its click on: what the last pass still had to release, first.
  (void)SettledTally(setup.delayed);
  QProcess measure;
  measure.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  measure.start(QCoreApplication::applicationFilePath(),
                {"--window", QString::fromStdString(setup.delayed.directory),
                 QString::fromStdString(setup.delayed.countsFile)});
  measure.waitForFinished(-1);
  const QString line = QString(measure.readAllStandardOutput()).trimmed();
  const QStringList figures = line.split(' ');
  if (measure.exitCode() != 0 || figures.size() < 3) Fail("the window's pass failed");
  return {figures[0].toDouble(), figures[1].toULongLong(), line.section(' ', 2).toStdString()};
}

// --- The report -----------------------------------------------------------------------------

void PrintLine(const char* what, const Figures& figures, std::uint32_t records) {
  const std::uint64_t roundTrips = figures.requests.RoundTrips();
  std::printf("  %-50s %9.3f s %9llu %9.4f\n", what, figures.seconds,
              static_cast<unsigned long long>(roundTrips),
              static_cast<double>(roundTrips) / records);
}

// The round trips of `a` beyond those of `b`, kind by kind: "getattr +41, lookup +18, read -2".
std::string Beyond(const RequestTally& a, const RequestTally& b) {
  std::string text;
  for (int kind = 0; kind < kRequestKinds; ++kind) {
    if (!IsRoundTrip(kind) || a.served[kind] == b.served[kind]) continue;
    const long long more =
        static_cast<long long>(a.served[kind]) - static_cast<long long>(b.served[kind]);
    if (!text.empty()) text += ", ";
    text += RequestKindName(kind) + (more > 0 ? " +" : " ") + std::to_string(more);
  }
  return text.empty() ? "none" : text;
}

// The passes over a table of `records` records; the per-record loop and the window only
// `withLoopAndWindow`.
void Measure(const Setup& setup, std::uint32_t records, bool withLoopAndWindow) {
  const std::string master = setup.local + "/master.dbf";
  std::printf("making the table of %u records ...\n", records);
  std::fflush(stdout);
  WriteTable(master, records);

  Figures run;
  Figures direct;
  Figures forecast;
  Figures floor;
  for (int pass = 0; pass < kPasses; ++pass) {
    KeepFastest(run, ProgramPass(setup, master, records, setup.delayed, false));
    KeepFastest(direct, ProgramPass(setup, master, records, setup.direct, false));
    KeepFastest(forecast, ProgramPass(setup, master, records, setup.delayed, true));
    KeepFastest(floor, LoopPass(setup, master, records, PlannedFloor, "the floor"));
  }
  Figures perRecord;
  WindowFigures window;
  if (withLoopAndWindow) {
    perRecord = LoopPass(setup, master, records, PerRecordLoop, "the per-record loop");
    for (int pass = 0; pass < kPasses; ++pass) {
      const WindowFigures figures = WindowPass(setup, master);
      if (figures.milliseconds < window.milliseconds) window = figures;
    }
  }

  const double meanWait =
      run.requests.waitedNanoseconds / 1e3 / static_cast<double>(run.requests.RoundTrips());
  const double roundTripFloor =
      static_cast<double>(floor.requests.RoundTrips()) * meanWait / 1e6 + direct.seconds;
  std::printf(
      "%u records, %u of them changing; %.0f us a request (the file system's mean wait in the "
      "run %.1f us); best of %d passes taking turns, each on a fresh synced copy; %u cores\n",
      records, Changing(records), setup.delayMicroseconds, meanWait, kPasses,
      std::thread::hardware_concurrency());
  std::printf("  %-50s %11s %9s %9s\n", "", "time", "requests", "a record");
  PrintLine("run (command line)", run, records);
  PrintLine("the same run without delay", direct, records);
  PrintLine("forecast (--probelauf)", forecast, records);
  PrintLine("planned floor (system calls)", floor, records);
  if (withLoopAndWindow) {
    PrintLine("per-record loop (C API), one pass", perRecord, records);
    std::printf("  %-50s %8.1f ms %9llu\n", "window: \"Prüfung\" and its first page",
                window.milliseconds, static_cast<unsigned long long>(window.roundTrips));
  }
  std::printf("  round-trip floor: %llu requests x %.1f us + %.3f s without delay = %.3f s\n",
              static_cast<unsigned long long>(floor.requests.RoundTrips()), meanWait,
              direct.seconds, roundTripFloor);
  PrintRatio("run / round-trip floor", run.seconds / roundTripFloor, 1.25);
  std::printf("  the run's requests:      %s\n", run.requests.Breakdown().c_str());
  std::printf("  the floor's requests:    %s\n", floor.requests.Breakdown().c_str());
  std::printf("  the run beyond the floor: %s\n", Beyond(run.requests, floor.requests).c_str());
  std::printf("  the forecast's requests: %s\n", forecast.requests.Breakdown().c_str());
  if (withLoopAndWindow) {
    std::printf("  the per-record loop's:   %s\n", perRecord.requests.Breakdown().c_str());
    std::printf("  the window's:            %s\n", window.breakdown.c_str());
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--window") == 0) {
    return MeasureWindow(argc, argv, QString::fromLocal8Bit(argv[2]), argv[3]);
  }
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: file_server_measure WORK DELAY_US RECORDS LARGE (run by "
                 "file_server_bench, which mounts WORK's folder)\n");
    return 1;
  }
  QCoreApplication application(argc, argv);
  const std::string work = argv[1];
  const Setup setup{work + "/folder", MapMount(work, "delayed"), MapMount(work, "direct"),
                    std::strtod(argv[2], nullptr), work + "/local"};
  const auto records = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
  const auto large = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));
  std::filesystem::create_directory(setup.local);

  const std::string master = setup.local + "/master.dbf";
  WriteTable(master, kMatchEvery);
  SyncedCopy(master, setup.FolderTable());
  CheckNothingCached(setup);
  SyncedCopy(master, setup.FolderTable());
  CheckLocksPassThrough(setup);
  std::printf("the mounts cache nothing and pass locks through to the folder\n");

  Measure(setup, records, true);
  if (large > 0) Measure(setup, large, false);
  return 0;
}
