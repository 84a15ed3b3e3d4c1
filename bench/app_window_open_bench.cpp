// window_open_bench - how long "Prüfung" takes to open vellamor.dbf and show the first page in
// the main window, and Ctrl+End in the grid to reach and show the last record, for a table of
// 10,000 and one of 10,000,000 records; with the peak memory of each. Targets: opening and
// showing under 100 ms and a peak under 80 MB for both sizes, so that neither grows with the
// table.
//
// Usage: window_open_bench [directory]   (the tables are written there once and kept; default:
//                                         bench-data beside the program)
// Each size is measured in a process of its own (the program runs itself with --measure), so
// that each peak is that size's alone.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "ads_table.h"
#include "adv_glow_button.h"
#include "application.h"
#include "db_grid.h"
#include "demo_table.h"
#include "edit.h"
#include "window_bench.h"
#include "window_parts.h"

namespace {

constexpr std::uint32_t kSizes[] = {10'000, 10'000'000};
constexpr int kRecordLength = 138;  // of the demo table
constexpr int kHeaderLength = 32 + 4 * 32 + 1;

double Milliseconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

// Writes the table of `records` records into `directory` unless it is there already.
void EnsureTable(const QString& directory, std::uint32_t records) {
  const qint64 size = kHeaderLength + qint64(records) * kRecordLength + 1;
  if (QFileInfo(directory + "/vellamor.dbf").size() == size) return;
  QDir().mkpath(directory);
  std::printf("writing %u records into %s ...\n", records, qPrintable(directory));
  std::fflush(stdout);
  WriteDemoTable(directory.toStdString(), records);
}

// In this process: one window, one check, one jump; prints "<open ms> <last ms> <peak MB>".
int Measure(int argc, char** argv, const QString& directory, std::uint32_t records) {
  return MeasureInWindow(argc, argv, directory, [records](MainWindow& form) {
    QElapsedTimer open;
    open.start();
    QTest::mouseClick(CheckButton(form), Qt::LeftButton);
    form.repaint();  // the first page painted
    const double openMs = Milliseconds(open);
    if (!Table(form).Active()) {
      std::fprintf(stderr, "the table did not open\n");
      return false;
    }

    RecordGrid(form)->setFocus();
    QElapsedTimer last;
    last.start();
    QTest::keyClick(RecordGrid(form), Qt::Key_End, Qt::ControlModifier);
    form.repaint();
    const double lastMs = Milliseconds(last);
    if (Table(form).RecNo() != records) {
      std::fprintf(stderr, "Ctrl+End reached record %u of %u\n", Table(form).RecNo(), records);
      return false;
    }
    std::printf("%.1f %.1f %.1f\n", openMs, lastMs, PeakMegabytes());
    return true;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--measure") == 0) {
    return Measure(argc, argv, QString::fromLocal8Bit(argv[2]),
                   static_cast<std::uint32_t>(std::stoul(argv[3])));
  }
  QCoreApplication application(argc, argv);
  const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                : QCoreApplication::applicationDirPath() + "/bench-data";
  std::printf("%12s %16s %16s %10s\n", "records", "open+show ms", "Ctrl+End ms", "peak MB");
  int failures = 0;
  for (std::uint32_t records : kSizes) {
    const QString directory = QString("%1/window_%2").arg(base).arg(records);
    EnsureTable(directory, records);
    QProcess measure;
    measure.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    measure.start(QCoreApplication::applicationFilePath(),
                  {"--measure", directory, QString::number(records)});
    measure.waitForFinished(-1);
    const QStringList figures = QString(measure.readAllStandardOutput()).split(' ');
    if (measure.exitCode() != 0 || figures.size() != 3) {
      std::printf("%12u  failed\n", records);
      ++failures;
      continue;
    }
    std::printf("%12u %16s %16s %10s\n", records, qPrintable(figures[0]), qPrintable(figures[1]),
                qPrintable(figures[2].trimmed()));
  }
  std::printf("targets: open+show < 100 ms, peak < 80 MB, for both sizes\n");
  return failures == 0 ? 0 : 1;
}
