// program_bench.h - what the benchmarks that time the program itself share: the program run in a
// process of its own with its time and peak memory, synced copies of tables, and the printed
// lines of figures.
#ifndef VELLAMOR_BENCH_PROGRAM_BENCH_H
#define VELLAMOR_BENCH_PROGRAM_BENCH_H

#include <cstdint>
#include <string>
#include <vector>

[[noreturn]] void Fail(const std::string& what);  // prints "<benchmark>: what", exits 1

// A copy of `from` as `to`, on stable storage before any pass.
void SyncedCopy(const std::string& from, const std::string& to);

struct ProcessFigures {
  double seconds = 1e9;
  double peakMegabytes = 0;
};

// Runs the program beside the benchmark with `arguments`, its output to /dev/null; its time and
// peak memory (the process's peak resident set, wait4). Fails unless it exits with 0.
ProcessFigures RunProgram(const std::vector<std::string>& arguments);

// The best time and the highest peak of the passes so far.
void Keep(ProcessFigures& best, const ProcessFigures& pass);

void PrintLine(const char* what, const ProcessFigures& figures, std::uint32_t changes);
void PrintRatio(const char* what, double ratio, double target);

#endif
