/*
 * Sorts FUSE requests into a fixed set of slots and turns the slots' counts into figures to print.
 * The counters lie in a file mapped shared, so processes that map it see the same memory. A reader
 * takes plain copies with ReadTally before and after a step, subtracts them, and asks the
 * difference for its round trips or its breakdown.
 */
#include "request_counts.h"

#include <fcntl.h>
#include <linux/fuse.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr std::pair<int, const char*> kNames[] = {
    {kFlockKind, "flock"},         {FUSE_LOOKUP, "lookup"},
    {FUSE_FORGET, "forget"},       {FUSE_GETATTR, "getattr"},
    {FUSE_SETATTR, "setattr"},     {FUSE_READLINK, "readlink"},
    {FUSE_MKNOD, "mknod"},         {FUSE_MKDIR, "mkdir"},
    {FUSE_UNLINK, "unlink"},       {FUSE_RMDIR, "rmdir"},
    {FUSE_RENAME, "rename"},       {FUSE_OPEN, "open"},
    {FUSE_READ, "read"},           {FUSE_WRITE, "write"},
    {FUSE_STATFS, "statfs"},       {FUSE_RELEASE, "release"},
    {FUSE_FSYNC, "fsync"},         {FUSE_GETXATTR, "getxattr"},
    {FUSE_LISTXATTR, "listxattr"}, {FUSE_FLUSH, "flush"},
    {FUSE_INIT, "init"},           {FUSE_OPENDIR, "opendir"},
    {FUSE_READDIR, "readdir"},     {FUSE_RELEASEDIR, "releasedir"},
    {FUSE_FSYNCDIR, "fsyncdir"},   {FUSE_GETLK, "getlk"},
    {FUSE_SETLK, "setlk"},         {FUSE_SETLKW, "setlkw"},
    {FUSE_ACCESS, "access"},       {FUSE_CREATE, "create"},
    {FUSE_INTERRUPT, "interrupt"}, {FUSE_DESTROY, "destroy"},
    {FUSE_IOCTL, "ioctl"},         {FUSE_BATCH_FORGET, "batch_forget"},
    {FUSE_FALLOCATE, "fallocate"}, {FUSE_READDIRPLUS, "readdirplus"},
    {FUSE_LSEEK, "lseek"},
};

}  // namespace

int RequestKindOf(const void* request, std::size_t size) {
  fuse_in_header header;
  // Too short to hold an opcode: it goes to the shared last slot.
  if (size < sizeof header) return kRequestKinds - 1;
  std::memcpy(&header, request, sizeof header);
  if (header.opcode == FUSE_SETLK || header.opcode == FUSE_SETLKW) {
    fuse_lk_in lock;
    // A lock request cut off before the end of its arguments keeps its opcode's slot, since the
    // flag cannot be read.
    if (size >= sizeof header + sizeof lock) {
      std::memcpy(&lock, static_cast<const char*>(request) + sizeof header, sizeof lock);
      if ((lock.lk_flags & FUSE_LK_FLOCK) != 0) return kFlockKind;
    }
  }
  // Compared unsigned, before the cast, so a huge opcode cannot become a negative index: 4096
  // lands in slot 63.
  return static_cast<int>(std::min<std::uint32_t>(header.opcode, kRequestKinds - 1));
}

std::string RequestKindName(int kind) {
  for (const auto& [slot, name] : kNames) {
    if (slot == kind) return name;
  }
  return "opcode " + std::to_string(kind);
}

bool IsRoundTrip(int kind) {
  return kind != FUSE_FORGET && kind != FUSE_BATCH_FORGET && kind != FUSE_INTERRUPT;
}

RequestCounts* MapRequestCounts(const std::string& path) {
  // Without O_TRUNC a file already there keeps its counts, and a second process mapping it joins
  // the same counters.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // A new file is all zeros once it has its size: every counter starts at 0.
  void* memory =
      ftruncate(fd, sizeof(RequestCounts)) == 0
          ? mmap(nullptr, sizeof(RequestCounts), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
          : MAP_FAILED;
  // Saved because close may overwrite the errno of a failed ftruncate or mmap; the mapping itself
  // outlives the descriptor.
  const int error = errno;
  close(fd);
  errno = error;
  return memory == MAP_FAILED ? nullptr : static_cast<RequestCounts*>(memory);
}

std::uint64_t RequestTally::RoundTrips() const {
  std::uint64_t sum = 0;
  for (int kind = 0; kind < kRequestKinds; ++kind) {
    if (IsRoundTrip(kind)) sum += served[kind];
  }
  return sum;
}

std::string RequestTally::Breakdown() const {
  std::vector<int> kinds;
  for (int kind = 0; kind < kRequestKinds; ++kind) {
    if (served[kind] != 0) kinds.push_back(kind);
  }
  // Stable, so kinds with equal counts stay in slot order.
  std::stable_sort(kinds.begin(), kinds.end(),
                   [this](int a, int b) { return served[a] > served[b]; });
  std::string text;
  for (const int kind : kinds) {
    if (!text.empty()) text += ", ";
    text += RequestKindName(kind) + " " + std::to_string(served[kind]);
  }
  return text.empty() ? "none" : text;
}

RequestTally ReadTally(const RequestCounts& counts) {
  RequestTally tally;
  // Each counter is loaded atomically but on its own: a request counted during the loop may show
  // in a later slot and be missed in an earlier one.
  for (int kind = 0; kind < kRequestKinds; ++kind) tally.served[kind] = counts.served[kind].load();
  tally.waitedNanoseconds = counts.waitedNanoseconds.load();
  return tally;
}

RequestTally operator-(const RequestTally& after, const RequestTally& before) {
  RequestTally difference;
  for (int kind = 0; kind < kRequestKinds; ++kind) {
    // Unsigned, so the later tally must stand on the left: 3 - 5 would wrap to 2^64 - 2.
    difference.served[kind] = after.served[kind] - before.served[kind];
  }
  difference.waitedNanoseconds = after.waitedNanoseconds - before.waitedNanoseconds;
  return difference;
}
