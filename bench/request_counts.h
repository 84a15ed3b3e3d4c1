// request_counts.h - the requests that the file-server benchmark's file system (delaying_fs)
// served, counted by kind in a small file that it maps shared, so that the benchmark reads them
// while it runs, between any two steps, without a request of its own.
#ifndef VELLAMOR_BENCH_REQUEST_COUNTS_H
#define VELLAMOR_BENCH_REQUEST_COUNTS_H

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

// One slot per kind: FUSE's opcode (linux/fuse.h) is the slot, but for the whole-file locks
// (flock), which FUSE sends as byte-range lock requests with a flag and which count apart, in
// slot 0 (no opcode); opcodes beyond the slots share the last one.
constexpr int kRequestKinds = 64;
constexpr int kFlockKind = 0;

// The request in `request` (a FUSE request as the kernel sends it: header, then its arguments)
// of `size` bytes: its slot.
int RequestKindOf(const void* request, std::size_t size);
// "lookup", "setlk", "flock", ...; "opcode <n>" for one without a name here.
std::string RequestKindName(int kind);
// Whether the client waits for the answer: all but forgetting inodes and interrupting a request,
// which FUSE sends without waiting. These are the round trips, each delayed.
bool IsRoundTrip(int kind);

// The shared file's layout. The counters are lock-free atomics, valid across processes.
struct RequestCounts {
  std::array<std::atomic<std::uint64_t>, kRequestKinds> served;
  std::atomic<std::uint64_t> waitedNanoseconds;  // the delays as taken, summed
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

// The counts in the file at `path`, made (zeroed) when it is missing, mapped for the life of the
// process; nullptr (errno set) when it cannot be.
RequestCounts* MapRequestCounts(const std::string& path);

// The counts at one moment, and between two.
struct RequestTally {
  std::array<std::uint64_t, kRequestKinds> served{};
  std::uint64_t waitedNanoseconds = 0;

  std::uint64_t RoundTrips() const;
  // The kinds served, the most frequent first: "setlk 400, read 201, lookup 6, ...".
  std::string Breakdown() const;
};
RequestTally ReadTally(const RequestCounts& counts);
RequestTally operator-(const RequestTally& after, const RequestTally& before);

#endif
