// run_log_writer.h - writes a run's log on a thread of its own, so that a changed record costs
// the run two copies of its path's stored bytes: the run fills a chunk (RunLogChunk) and hands it
// over when full; the thread decodes, formats (RunLogLines) and writes it, and hands the disk what
// it wrote every few megabytes. The chunks are few and fixed: when the thread falls behind, the
// run waits for one to come free, and the memory stays bounded however long the run.
//
// The thread lives only while handed-over chunks wait for it, and ends when it has written them:
// while a process has a second thread, each of the run's system calls on the table takes and drops
// a reference on the file, which costs the run more than starting a thread for each chunk. When no
// thread can be started, the run writes the chunk itself.
//
// The writer keeps its first failure and writes nothing after it, so that no line follows a torn
// one; the run hears of it at its next hand-over or at Finish.
#ifndef VELLAMOR_APP_RUN_RUN_LOG_WRITER_H
#define VELLAMOR_APP_RUN_RUN_LOG_WRITER_H

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "run_log_chunk.h"
#include "run_log_lines.h"

// Writes the whole of `text` to `fd`, short writes continued; 0, or the errno of the failure.
int WriteWhole(int fd, std::string_view text);

class RunLogWriter {
 public:
  // Takes over `fd`, open for appending.
  RunLogWriter(int fd, RunLogLines lines);
  // Writes what was added and not yet handed over, puts the file on stable storage (unless a
  // write failed) and closes it; reports nothing (a failed run's way out).
  ~RunLogWriter();
  RunLogWriter(const RunLogWriter&) = delete;
  RunLogWriter& operator=(const RunLogWriter&) = delete;

  // Adds a record; 0, or the thread's first failure when the full chunk was to be handed over
  // (the record is then not added).
  int Add(std::uint32_t recno, std::string_view oldStored, std::string_view newStored) {
    if (!current_->HasRoomFor(oldStored, newStored)) {
      if (const int error = HandOver()) return error;
    }
    current_->Add(recno, oldStored, newStored);
    return 0;
  }
  // Hands over what was added, waits until the thread has written everything, then fsync;
  // 0, or the first failure (errno).
  int Finish();

 private:
  // A megabyte a chunk, some four thousand records: a thread started for each costs the run
  // little, a write of that size is cheap, and the run waits seldom.
  static constexpr std::size_t kChunkRoom = std::size_t{1} << 20;
  static constexpr std::uint64_t kChunks = 4;

  int HandOver();
  // Hands over the chunk the run fills and sees that a thread writes it; the lock is held.
  void HandOverCurrent(std::unique_lock<std::mutex>& lock);
  // Writes the handed-over chunks until none is left: the thread, or the run when none starts.
  void WriteHandedOver();
  int Write(const RunLogChunk& chunk);
  // Waits until everything handed over is written; the lock is held.
  void WaitForAllWritten(std::unique_lock<std::mutex>& lock);

  const int fd_;
  RunLogLines lines_;         // the thread's
  std::string text_;          // the thread's: a chunk's lines
  std::size_t unsynced_ = 0;  // the thread's: bytes written since the last write-back hint

  // The chunks go round: the run fills chunk handedOver_ % kChunks, the thread writes chunk
  // written_ % kChunks; those in between are waiting for the thread. Guarded by mutex_, as are
  // error_ and writing_; each chunk belongs to one side at a time.
  std::array<RunLogChunk, kChunks> chunks_;
  RunLogChunk* current_;  // the run's
  std::uint64_t handedOver_ = 0;
  std::uint64_t written_ = 0;
  int error_ = 0;
  bool writing_ = false;  // a thread is at the chunks, or about to be
  std::mutex mutex_;
  std::condition_variable chunkWritten_;
  std::thread thread_;  // the last one started; joined before the next starts
};

#endif
