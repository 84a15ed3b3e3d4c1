// lock_table.h - the byte ranges that Clipper-compatible programs lock in a shared DBF file and
// in its NTX indexes. They are part of the file format: every program that shares the table must
// lock the same bytes. README.md has them as a table under "Locks".
#ifndef VELLAMOR_ENGINE_LOCK_TABLE_H
#define VELLAMOR_ENGINE_LOCK_TABLE_H

#include <cstdint>
#include <optional>

namespace ace {

// kIndex is taken in an .ntx file: exclusively to change the index, shared to read it. kFile
// is Clipper's lock of the whole table (FLOCK): every record's byte at once.
enum class LockKind { kHeader, kRecord, kFile, kRun, kIndex };

struct LockRange {
  std::uint64_t offset;
  std::uint64_t length;
};

constexpr std::uint64_t kLockBase = 1'000'000'000;
// This tool's own run lock: beyond every record lock (kLockBase + 2^32 - 1), so that no
// Clipper-compatible program ever takes it and record locks never meet it.
constexpr std::uint64_t kRunLockOffset = 6'000'000'000;

// recno is used for kRecord only.
constexpr LockRange LockRangeOf(LockKind kind, std::uint32_t recno = 0) {
  switch (kind) {
    case LockKind::kHeader:
      return {kLockBase, 1};
    case LockKind::kRecord:
      return {kLockBase + recno, 1};
    case LockKind::kFile:
      return {kLockBase + 1, kLockBase};
    case LockKind::kRun:
      return {kRunLockOffset, 1};
    case LockKind::kIndex:
      return {kLockBase, 1};
  }
  return {kLockBase, 1};
}

// What holds a lock that was refused, told by the range the system reports for its holder
// (File::HeldLock). The engine takes single bytes only, so a wider range is another program's
// lock on the whole file: Clipper's file lock covers every record byte, and other programs lock
// the file from 0 to its end (length 0).
enum class LockHolder {
  kSameLock,   // exactly the range asked for: that record's lock, or another run's
  kWholeFile,  // a range beyond the one asked for
  kUnknown,    // free again when asked: the holder let go meanwhile
};

constexpr LockHolder HolderOf(LockRange asked, const std::optional<LockRange>& held) {
  if (!held) return LockHolder::kUnknown;
  const bool same = held->offset == asked.offset && held->length == asked.length;
  return same ? LockHolder::kSameLock : LockHolder::kWholeFile;
}

}  // namespace ace

#endif
