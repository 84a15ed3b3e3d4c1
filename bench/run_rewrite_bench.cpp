// run_rewrite_bench - what "Starten" costs: the whole rewrite run through the real window
// (offscreen, the grid bound to the table and following the run), against the system calls it
// cannot avoid, on tables of the demo table's layout (DATEI C(120), NR N(8), DATUM D,
// GEPRUEFT L).
//
//   run_rewrite_bench [records [large records]]     (defaults 1,000,000 and 10,000,000)
//
// Three tables of `records` records: one where every path holds C:\Daten, one where every second
// record's does, one where every hundredth does (the others hold E:\Daten). Each pass replaces
// C:\Daten by D:\Akten on a fresh copy of its table, copied and fsynced before the clock starts;
// each figure is the best of three passes, the passes of a table taking turns.
//   window:     "Prüfung", the two texts typed, "Starten" clicked, timed until "fertig" shows
//               (the forecast, the plan and its log on stable storage, the planned records locked,
//               read again, replaced, saved; the reload; the flush);
//   unpainted:  the same run on the same window, its grid bound, without staying painted;
//   per record: per record fcntl lock, pread, the same text change, pwrite (where the text
//               changed), fcntl unlock; then one fdatasync, since "fertig" promises what the run
//               wrote is on stable storage;
//   planned:    the table read in blocks of a megabyte, then lock, pread, pwrite, unlock only for
//               the records whose text holds the old one; then one fdatasync;
//   forecast:   the check the run makes before its first write, alone, on the table opened as
//               the window opens it (reads every record once, in blocks, without locks);
//   undo:       `vellamor --rueckgaengig` of the log of a window run where every record matched.
// The painted passes also time their paints (each repaint request of the window, delivered on
// the clock): the cost of staying painted measured within one run, which the two runs of the
// ratio painted / unpainted, on a shared machine, resolve only to a few per cent.
// Then one window run over a table of `large records`: its time, and the peak memory against
// the run over `records` (it must not grow with the table).
// Targets: every record matching, window / per record <= 1.25; half matching, window / planned
// <= 1.25 and window / per record <= 0.75; 1% matching, window / planned <= 1.5; painted /
// unpainted <= 1.02; forecast / window run <= 0.10; undo / window run <= 1.5.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ads_table.h"
#include "adv_glow_button.h"
#include "busy_window.h"
#include "dbf_test_support.h"
#include "demo_table.h"
#include "edit.h"
#include "path_run.h"
#include "table_opener.h"
#include "window_bench.h"
#include "window_parts.h"

namespace {

constexpr int kFieldCount = 4;
constexpr off_t kHeaderLength = 32 + 32 * kFieldCount + 1;
constexpr std::size_t kRecordLength = 1 + 120 + 8 + 8 + 1;
constexpr std::size_t kPathWidth = 120;
constexpr std::string_view kFrom = R"(C:\Daten)";
constexpr std::string_view kTo = R"(D:\Akten)";
constexpr int kPasses = 3;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "run_rewrite_bench: %s\n", what.c_str());
  std::exit(1);
}

// Where record n (from 1) begins in the file.
off_t RecordAt(std::uint32_t n) {
  return kHeaderLength + static_cast<off_t>(std::size_t{n - 1} * kRecordLength);
}

// --- The tables -----------------------------------------------------------------------------

// The demo table, the path of all records but every `matchEvery`-th moved from C: to E:.
void MakeTable(const std::string& directory, std::uint32_t records, std::uint32_t matchEvery) {
  WriteDemoTable(directory, records);
  if (matchEvery == 1) return;
  const std::string path = directory + "/vellamor.dbf";
  const int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) Fail("cannot open " + path);
  constexpr std::uint32_t kChunk = 65536;
  std::string chunk(kChunk * kRecordLength, '\0');
  for (std::uint32_t first = 1; first <= records; first += kChunk) {
    const std::uint32_t count = std::min(kChunk, records - first + 1);
    const off_t at = RecordAt(first);
    const std::size_t bytes = count * kRecordLength;
    if (pread(fd, chunk.data(), bytes, at) != static_cast<ssize_t>(bytes)) Fail("read " + path);
    for (std::uint32_t i = 0; i < count; ++i) {
      if ((first + i) % matchEvery != 1) chunk[i * kRecordLength + 1] = 'E';
    }
    if (pwrite(fd, chunk.data(), bytes, at) != static_cast<ssize_t>(bytes)) Fail("write " + path);
  }
  close(fd);
}

// A fresh copy of `master` as `directory`/vellamor.dbf, on stable storage before any pass.
void FreshCopy(const std::string& master, const std::string& directory) {
  const std::string copy = directory + "/vellamor.dbf";
  std::filesystem::copy_file(master, copy, std::filesystem::copy_options::overwrite_existing);
  const int fd = open(copy.c_str(), O_RDWR);
  if (fd < 0 || fsync(fd) != 0) Fail("cannot sync " + copy);
  close(fd);
}

// --- The bare loops -------------------------------------------------------------------------

// The run's text change on the field's bytes in the file: the first occurrence of kFrom replaced by
// kTo (of the same length, so the field's padding stays as it is). Whether it changed anything.
bool ReplaceInField(char* field) {
  const std::string_view text(field, kPathWidth);
  const std::size_t at = text.find(kFrom);
  if (at == std::string_view::npos) return false;
  std::memcpy(field + at, kTo.data(), kTo.size());
  return true;
}

// Record n under its lock: read, the text change, written back where it changed (or always,
// unless `onlyChanged`).
void RewriteUnderLock(int fd, std::uint32_t n, bool onlyChanged) {
  char record[kRecordLength];
  const off_t at = RecordAt(n);
  if (!dbf_test::SetClipperRecordLock(fd, F_WRLCK, n)) Fail("lock");
  if (pread(fd, record, kRecordLength, at) != kRecordLength) Fail("pread");
  const bool changed = ReplaceInField(record + 1);
  if ((changed || !onlyChanged) && pwrite(fd, record, kRecordLength, at) != kRecordLength) {
    Fail("pwrite");
  }
  if (!dbf_test::SetClipperRecordLock(fd, F_UNLCK, n)) Fail("unlock");
}

// The seconds `loop` takes over the open file at `path`, with the fdatasync that ends it, since
// "fertig" promises that what the run wrote is on stable storage.
template <class Loop>
double TimedLoop(const std::string& path, Loop&& loop) {
  const int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) Fail("cannot open " + path);
  const auto start = std::chrono::steady_clock::now();
  loop(fd);
  if (fdatasync(fd) != 0) Fail("fdatasync");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(fd);
  return seconds;
}

double BarePass(const std::string& path, std::uint32_t records, bool onlyChanged) {
  return TimedLoop(path, [&](int fd) {
    for (std::uint32_t n = 1; n <= records; ++n) RewriteUnderLock(fd, n, onlyChanged);
  });
}

// Reads the table in blocks and rewrites, each under its lock, only the records whose text the
// change touches: what a run planned from block reads cannot do with fewer system calls.
double PlannedPass(const std::string& path, std::uint32_t records) {
  return TimedLoop(path, [&](int fd) {
    constexpr std::uint32_t kBlockRecords = (1u << 20) / kRecordLength;
    std::string block(kBlockRecords * kRecordLength, '\0');
    std::vector<std::uint32_t> planned;
    for (std::uint32_t first = 1; first <= records; first += kBlockRecords) {
      const std::uint32_t count = std::min(kBlockRecords, records - first + 1);
      const off_t at = RecordAt(first);
      const std::size_t bytes = count * kRecordLength;
      if (pread(fd, block.data(), bytes, at) != static_cast<ssize_t>(bytes)) Fail("pread");
      for (std::uint32_t i = 0; i < count; ++i) {
        const std::string_view field(block.data() + i * kRecordLength + 1, kPathWidth);
        if (field.find(kFrom) != std::string_view::npos) planned.push_back(first + i);
      }
    }
    for (const std::uint32_t n : planned) RewriteUnderLock(fd, n, true);
  });
}

// --- The run through the window, in a process of its own -----------------------------------

// The first tick of a zero timer once the run hands control to the box's own loop: the moment
// "fertig" shows. Answers the box and keeps its text.
class FinishWatch {
 public:
  FinishWatch() {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* box = QApplication::activeModalWidget();
      if (box == nullptr) return;
      if (seconds < 0) seconds = clock_.nsecsElapsed() / 1e9;
      if (const auto* message = qobject_cast<QMessageBox*>(box)) text = message->text();
      box->close();
    });
    timer_.start();
    clock_.start();
  }
  double seconds = -1;
  QString text;

 private:
  QElapsedTimer clock_;
  QTimer timer_;
};

// The time the window spends painting during the run, measured inside the painted run itself:
// each request to repaint a window (QEvent::UpdateRequest, which paints its invalid widgets and
// flushes them) is delivered from here, on the clock. Two runs in separate processes differ by
// more than the paints cost on a shared machine; this figure does not depend on that.
class PaintClock : public QObject {
 public:
  PaintClock() { qApp->installEventFilter(this); }
  ~PaintClock() override { qApp->removeEventFilter(this); }
  double seconds = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::UpdateRequest || !watched->isWidgetType()) return false;
    QElapsedTimer clock;
    clock.start();
    watched->event(event);
    seconds += clock.nsecsElapsed() / 1e9;
    return true;
  }
};

// Prints "<seconds> <peak MB> <seconds painting>" for one run over the table in `directory`.
// Painted: "Starten" clicked. Unpainted: the run behind it called on the same window, without
// its busy window.
int MeasureWindowRun(int argc, char** argv, const QString& directory, bool painted) {
  // The run's log goes beside the table, not into the user's state directory.
  qputenv("XDG_STATE_HOME", (directory + "/state").toUtf8());
  return MeasureInWindow(argc, argv, directory, [painted](MainWindow& form) {
    QTest::mouseClick(CheckButton(form), Qt::LeftButton);
    if (!Table(form).Active()) {
      std::fprintf(stderr, "the table did not open\n");
      return false;
    }
    QTest::keyClicks(OldPathEdit(form), QString::fromUtf8(kFrom.data(), kFrom.size()));
    QTest::keyClicks(NewPathEdit(form), QString::fromUtf8(kTo.data(), kTo.size()));
    FinishWatch watch;
    PaintClock paints;
    if (painted) {
      QTest::mouseClick(StartButton(form), Qt::LeftButton);
    } else {
      // As the busy window does at its first paint: the paint threads let go before the run.
      TBusyWindow::ReleasePaintThreads();
      RunListener unpainted;
      RunPathRewrite(Table(form), RunTexts{std::string(kFrom), std::string(kTo)}, RunOptions{},
                     unpainted);
      QMessageBox::information(&form, "", "fertig");
    }
    if (!watch.text.startsWith("fertig")) {
      std::fprintf(stderr, "the run ended with \"%s\"\n", qPrintable(watch.text));
      return false;
    }
    std::printf("%.6f %.1f %.6f\n", watch.seconds, PeakMegabytes(), paints.seconds);
    return true;
  });
}

struct WindowFigures {
  double seconds = 1e9;
  double peakMegabytes = 0;
  double paintSeconds = 0;
};

// The logs of the window runs over the table in `directory`.
std::string LogDirectory(const std::string& directory) { return directory + "/state/vellamor"; }

WindowFigures WindowPass(const std::string& directory, bool painted) {
  // Each run's log is its own; those of earlier passes would only fill the disk.
  std::filesystem::remove_all(LogDirectory(directory));
  QProcess measure;
  measure.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  measure.start(QCoreApplication::applicationFilePath(),
                {painted ? "--window" : "--unpainted", QString::fromStdString(directory)});
  measure.waitForFinished(-1);
  const QStringList figures = QString(measure.readAllStandardOutput()).trimmed().split(' ');
  if (measure.exitCode() != 0 || figures.size() != 3) Fail("the window run failed");
  return {figures[0].toDouble(), figures[1].toDouble(), figures[2].toDouble()};
}

// The undo, by the program's command line, of the log of a window run over the table in
// `directory`, made right before on a fresh copy.
double UndoPass(const std::string& directory) {
  (void)WindowPass(directory, true);
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(LogDirectory(directory))) {
    log = entry.path().native();
  }
  if (log.empty()) Fail("the window run left no log");
  QProcess undo;
  undo.setStandardOutputFile(QProcess::nullDevice());
  undo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const auto start = std::chrono::steady_clock::now();
  undo.start(QCoreApplication::applicationDirPath() + "/vellamor",
             {"--rueckgaengig", QString::fromStdString(log)});
  undo.waitForFinished(-1);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (undo.exitStatus() != QProcess::NormalExit || undo.exitCode() != 0) Fail("the undo failed");
  return seconds;
}

// The forecast over the table in `directory`, opened with the window's own settings.
double ForecastPass(const std::string& directory) {
  TableOpener components;
  components.OpenTable(directory);
  const auto start = std::chrono::steady_clock::now();
  const ForecastResult forecast =
      ForecastRun(*components.table, RunTexts{std::string(kFrom), std::string(kTo)});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (forecast.changing == 0) Fail("the forecast found nothing to change");
  return seconds;
}

// --- The report -----------------------------------------------------------------------------

// The best of kPasses of each of `passes`, each pass on a fresh copy of `master` in `directory`.
// The passes take turns, so that a slow phase of a shared machine does not fall on one of them
// only.
std::vector<double> BestOf(const std::string& master, const std::string& directory,
                           const std::vector<std::function<double()>>& passes) {
  std::vector<double> best(passes.size(), 1e9);
  for (int round = 0; round < kPasses; ++round) {
    for (std::size_t i = 0; i < passes.size(); ++i) {
      FreshCopy(master, directory);
      best[i] = std::min(best[i], passes[i]());
    }
  }
  return best;
}

void PrintLine(const char* what, double seconds, std::uint32_t records) {
  std::printf("  %-52s %8.3f s  %6.3f us/record\n", what, seconds, seconds * 1e6 / records);
}

void PrintRatio(const char* what, double ratio, double target) {
  std::printf("  %-52s %8.3f    (target <= %.2f%s)\n", what, ratio, target,
              ratio <= target ? "" : ", NOT REACHED");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 &&
      (std::strcmp(argv[1], "--window") == 0 || std::strcmp(argv[1], "--unpainted") == 0)) {
    return MeasureWindowRun(argc, argv, QString::fromLocal8Bit(argv[2]),
                            std::strcmp(argv[1], "--window") == 0);
  }
  QCoreApplication application(argc, argv);
  const std::uint32_t records =
      argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1'000'000u;
  const std::uint32_t large =
      argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 10'000'000u;

  dbf_test::TempDir masters;
  dbf_test::TempDir work;
  const std::string everyMaster = masters.Path() + "/every";
  const std::string halfMaster = masters.Path() + "/half";
  const std::string fewMaster = masters.Path() + "/few";
  for (const std::string& master : {everyMaster, halfMaster, fewMaster}) {
    std::filesystem::create_directory(master);
  }
  std::printf("making the tables of %u records in %s ...\n", records, masters.Path().c_str());
  std::fflush(stdout);
  MakeTable(everyMaster, records, 1);
  MakeTable(halfMaster, records, 2);
  MakeTable(fewMaster, records, 100);
  const std::string every = everyMaster + "/vellamor.dbf";
  const std::string half = halfMaster + "/vellamor.dbf";
  const std::string few = fewMaster + "/vellamor.dbf";
  const std::string copy = work.File("vellamor.dbf");

  double peakMegabytes = 0;
  const auto windowPass = [&](bool painted) {
    const WindowFigures figures = WindowPass(work.Path(), painted);
    peakMegabytes = std::max(peakMegabytes, figures.peakMegabytes);
    return figures;
  };
  WindowFigures fastestPainted;  // where every record matches
  const auto paintedPass = [&] {
    const WindowFigures figures = windowPass(true);
    if (figures.seconds < fastestPainted.seconds) fastestPainted = figures;
    return figures.seconds;
  };
  const std::vector<double> everyBest =
      BestOf(every, work.Path(),
             {[&] { return BarePass(copy, records, false); }, paintedPass,
              [&] { return windowPass(false).seconds; }, [&] { return ForecastPass(work.Path()); },
              [&] { return UndoPass(work.Path()); }});
  const double everyBare = everyBest[0];
  const double everyWindow = everyBest[1];
  const double everyUnpainted = everyBest[2];
  const double everyForecast = everyBest[3];
  const double everyUndo = everyBest[4];
  const std::vector<double> halfBest = BestOf(
      half, work.Path(),
      {[&] { return BarePass(copy, records, true); }, [&] { return PlannedPass(copy, records); },
       [&] { return windowPass(true).seconds; }});
  const double halfBare = halfBest[0];
  const double halfPlanned = halfBest[1];
  const double halfWindow = halfBest[2];
  const std::vector<double> fewBest = BestOf(
      few, work.Path(),
      {[&] { return PlannedPass(copy, records); }, [&] { return windowPass(true).seconds; }});
  const double fewPlanned = fewBest[0];
  const double fewWindow = fewBest[1];

  std::printf("%u records, best of %d passes taking turns, each on a fresh synced copy; %u cores\n",
              records, kPasses, std::thread::hardware_concurrency());
  std::printf("every record matching:\n");
  PrintLine("per-record loop (lock, pread, pwrite, unlock; fdatasync)", everyBare, records);
  PrintLine("run through the window (until \"fertig\")", everyWindow, records);
  PrintLine("the same run without staying painted", everyUnpainted, records);
  PrintRatio("window / per-record loop", everyWindow / everyBare, 1.25);
  PrintRatio("painted / unpainted", everyWindow / everyUnpainted, 1.02);
  PrintRatio("time painting / fastest painted run (timed in it)",
             fastestPainted.paintSeconds / fastestPainted.seconds, 0.02);
  PrintLine("the forecast alone (before the first write)", everyForecast, records);
  PrintRatio("forecast / window run", everyForecast / everyWindow, 0.10);
  PrintLine("undo of the window run's log (command line)", everyUndo, records);
  PrintRatio("undo / window run", everyUndo / everyWindow, 1.5);
  std::printf("half of the records matching:\n");
  PrintLine("per-record loop (pwrite only where changed)", halfBare, records);
  PrintLine("planned loop (block reads; lock..unlock where planned)", halfPlanned, records);
  PrintLine("run through the window (until \"fertig\")", halfWindow, records);
  PrintRatio("window / planned loop", halfWindow / halfPlanned, 1.25);
  PrintRatio("window / per-record loop", halfWindow / halfBare, 0.75);
  std::printf("one record in a hundred matching:\n");
  PrintLine("planned loop (block reads; lock..unlock where planned)", fewPlanned, records);
  PrintLine("run through the window (until \"fertig\")", fewWindow, records);
  PrintRatio("window / planned loop", fewWindow / fewPlanned, 1.5);
  std::fflush(stdout);

  if (large > 0) {
    std::filesystem::remove(every);
    std::filesystem::remove(half);
    std::filesystem::remove(few);
    MakeTable(everyMaster, large, 1);
    FreshCopy(every, work.Path());
    const WindowFigures big = WindowPass(work.Path(), true);
    std::printf("%u records, every one matching, one run through the window:\n", large);
    PrintLine("run through the window (until \"fertig\")", big.seconds, large);
    std::printf("  peak memory of a window run: %.1f MB at %u records, %.1f MB at %u records\n",
                peakMegabytes, records, big.peakMegabytes, large);
  }
  return 0;
}
