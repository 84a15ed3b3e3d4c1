// run_rewrite_bench - what "Starten" costs: the whole rewrite run through the real window
// (offscreen, the grid bound to the table), against the system calls it cannot avoid, on the
// same table of 1,000,000 records (default; the first argument changes it).
//
//   window: "Prüfung", the two texts typed, "Starten" clicked, timed until "fertig" shows
//           (every record locked, read again, rewritten, saved; the reload; the flush);
//   bare:   per record fcntl lock, pread, the same text change, pwrite, fcntl unlock; then one
//           fdatasync, since "fertig" promises what the run wrote is on stable storage.
// Every pass changes every record: the passes swap C:\Daten and D:\Akten, alternating. Each is
// timed three times, the best of each reported with the ratio; beside them, for the share of the
// grid, the window run with the grid detached from its data source. The peak memory of a window
// run is measured for the full table and for a tenth of it, each in a process of its own.
// Targets: the window within 1.5x of the bare loop; the peak not growing with the table.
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
#include <string>
#include <string_view>

#include "ads_table.h"
#include "adv_glow_button.h"
#include "application.h"
#include "db_grid.h"
#include "dbf_test_support.h"
#include "demo_table.h"
#include "edit.h"
#include "unit1.h"
#include "window_bench.h"

namespace {

// The layout of the demo table: DATEI C(120) first, then NR N(8), DATUM D, GEPRUEFT L.
constexpr int kFieldCount = 4;
constexpr off_t kHeaderLength = 32 + 32 * kFieldCount + 1;
constexpr std::size_t kRecordLength = 1 + 120 + 8 + 8 + 1;
constexpr std::size_t kPathWidth = 120;
constexpr off_t kLockBase = 1'000'000'000;
constexpr const char* kFrom[] = {R"(C:\Daten)", R"(D:\Akten)"};  // by pass parity

// --- The bare loop --------------------------------------------------------------------------

bool SetLock(int fd, short type, std::uint32_t recno) {
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = kLockBase + recno;
  request.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &request) == 0;
}

// The run's text change on the stored bytes: the first occurrence of `from` replaced by `to`
// (both of the same length, so the field's padding stays as it is).
void ReplaceInField(char* field, std::string_view from, std::string_view to) {
  const std::string_view text(field, kPathWidth);
  const std::size_t at = text.find(from);
  if (at != std::string_view::npos) std::memcpy(field + at, to.data(), to.size());
}

double BarePass(const std::string& path, std::uint32_t records, int parity) {
  const int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) std::exit(1);
  const auto start = std::chrono::steady_clock::now();
  char record[kRecordLength];
  for (std::uint32_t n = 1; n <= records; ++n) {
    const off_t at = kHeaderLength + static_cast<off_t>(n - 1) * kRecordLength;
    if (!SetLock(fd, F_WRLCK, n)) std::exit(1);
    if (pread(fd, record, kRecordLength, at) != kRecordLength) std::exit(1);
    ReplaceInField(record + 1, kFrom[parity], kFrom[1 - parity]);
    if (pwrite(fd, record, kRecordLength, at) != kRecordLength) std::exit(1);
    if (!SetLock(fd, F_UNLCK, n)) std::exit(1);
  }
  if (fdatasync(fd) != 0) std::exit(1);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(fd);
  return seconds;
}

// --- The run through the window, in a process of its own -----------------------------------

// Prints "<seconds> <peak MB>" for one run over the table in `directory`; with `gridBound`
// false the grid is detached from its data source first, to show what following costs.
int MeasureWindowRun(int argc, char** argv, const QString& directory, int parity, bool gridBound) {
  return MeasureInWindow(argc, argv, directory, [parity, gridBound](TForm1& form) {
    QTest::mouseClick(form.AdvGlowButton3, Qt::LeftButton);
    if (!form.vellamor->Active()) {
      std::fprintf(stderr, "the table did not open\n");
      return false;
    }
    QTest::keyClicks(form.ealterpfad, kFrom[parity]);
    QTest::keyClicks(form.eneuerpfad, kFrom[1 - parity]);

    // The run hands control back only to the box's own loop, so the first tick of this timer
    // is the moment "fertig" shows.
    QElapsedTimer run;
    double seconds = -1;
    QString boxText;
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (box == nullptr) return;
      if (seconds < 0) seconds = run.nsecsElapsed() / 1e9;
      if (const auto* message = qobject_cast<QMessageBox*>(box)) boxText = message->text();
      box->close();
    });
    if (!gridBound) form.DBGrid1->SetDataSource(nullptr);
    answer.start();
    run.start();
    QTest::mouseClick(form.prok, Qt::LeftButton);
    answer.stop();
    if (boxText != "fertig") {
      std::fprintf(stderr, "the run ended with \"%s\"\n", qPrintable(boxText));
      return false;
    }
    std::printf("%.6f %.1f\n", seconds, PeakMegabytes());
    return true;
  });
}

struct WindowFigures {
  double seconds = 0;
  double peakMegabytes = 0;
};

WindowFigures RunWindowProcess(const std::string& directory, int parity, bool gridBound = true) {
  QProcess measure;
  measure.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  measure.start(QCoreApplication::applicationFilePath(),
                {gridBound ? "--window" : "--window-unbound", QString::fromStdString(directory),
                 QString::number(parity)});
  measure.waitForFinished(-1);
  const QStringList figures = QString(measure.readAllStandardOutput()).trimmed().split(' ');
  if (measure.exitCode() != 0 || figures.size() != 2) {
    std::fprintf(stderr, "the window run failed\n");
    std::exit(1);
  }
  return {figures[0].toDouble(), figures[1].toDouble()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strncmp(argv[1], "--window", 8) == 0) {
    return MeasureWindowRun(argc, argv, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                            std::strcmp(argv[1], "--window") == 0);
  }
  QCoreApplication application(argc, argv);
  const std::uint32_t records =
      argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1'000'000u;

  dbf_test::TempDir tenth;
  WriteDemoTable(tenth.Path(), records / 10);
  const WindowFigures small = RunWindowProcess(tenth.Path(), 0);

  dbf_test::TempDir full;
  std::printf("making the demo table of %u records in %s ...\n", records, full.Path().c_str());
  std::fflush(stdout);
  WriteDemoTable(full.Path(), records);
  const std::string path = full.File("vellamor.dbf");
  double bare = 1e9;
  double unbound = 1e9;
  WindowFigures window{1e9, 0};
  for (int round = 0; round < 3; ++round) {
    bare = std::min(bare, BarePass(path, records, 0));
    const WindowFigures figures = RunWindowProcess(full.Path(), 1);
    window.seconds = std::min(window.seconds, figures.seconds);
    window.peakMegabytes = std::max(window.peakMegabytes, figures.peakMegabytes);
    bare = std::min(bare, BarePass(path, records, 0));
    unbound = std::min(unbound, RunWindowProcess(full.Path(), 1, false).seconds);
  }
  std::printf("bare loop (lock, pread, pwrite, unlock; one fdatasync): %8.3f s  %6.3f us/record\n",
              bare, bare * 1e6 / records);
  std::printf("run through the window (until \"fertig\"):               %8.3f s  %6.3f us/record\n",
              window.seconds, window.seconds * 1e6 / records);
  std::printf("ratio window / bare: %.3f (target <= 1.50)\n", window.seconds / bare);
  std::printf("the same run with the grid detached:                   %8.3f s  %6.3f us/record\n",
              unbound, unbound * 1e6 / records);
  std::printf("peak memory of a window run: %.1f MB at %u records, %.1f MB at %u records\n",
              small.peakMegabytes, records / 10, window.peakMegabytes, records);
  return 0;
}
