// record_sample.h - the records a fuzz target visits in a table: a few at the start, a few in the
// middle and a few at the end, each group in file order. Every path of a walk over the table
// (the first record, a step to the next, a jump into the table, the last record and the end after
// it) is reached, while a header that claims a huge number of records costs no more than a small
// table; the count itself is still checked against the file.
#ifndef VELLAMOR_ENGINE_FUZZ_RECORD_SAMPLE_H
#define VELLAMOR_ENGINE_FUZZ_RECORD_SAMPLE_H

#include <cstdint>
#include <vector>

// Consecutive records first .. first + length - 1 (numbers from 1).
struct RecordRun {
  std::uint32_t first = 1;
  std::uint32_t length = 0;
};

// The runs to visit in a table of `count` records, in file order, none overlapping: the whole
// table when it is small, else runs at the start, in the middle and at the end. The last run
// ends with the last record; none for an empty table.
std::vector<RecordRun> SampledRuns(std::uint32_t count);

#endif
