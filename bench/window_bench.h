// window_bench.h - what the window benchmarks share: the program's window in this process, and
// the peak memory of the process.
#ifndef VELLAMOR_BENCH_WINDOW_BENCH_H
#define VELLAMOR_BENCH_WINDOW_BENCH_H

#include <QString>
#include <functional>

class MainWindow;

// The peak resident memory of this process so far, in megabytes.
double PeakMegabytes();

// Starts the program's application object on the offscreen platform, shows a MainWindow with
// `directory` in its first edit box and hands the window to `measure`. Returns 0 when `measure`
// returned true, else 1 (the reason printed to stderr).
int MeasureInWindow(int argc, char** argv, const QString& directory,
                    const std::function<bool(MainWindow&)>& measure);

#endif
