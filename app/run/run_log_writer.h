// run_log_writer.h - the thread that writes a run's log, so that a changed record costs the run
// two copies of its path's stored bytes: the run fills a chunk (RunLogChunk) and hands it over
// when full; the thread decodes, formats (RunLogLines) and writes it, and hands the disk what it
// wrote every few megabytes. The chunks are few and fixed: when the thread falls behind, the
// run waits for one to come free, and the memory stays bounded however long the run.
//
// The thread keeps its first failure and writes nothing after it, so that no line follows a
// torn one; the run hears of it at its next hand-over or at Finish.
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
  // Takes over `fd`, open for appending, and starts the thread. Raises std::system_error when no
  // thread can be started (then `fd` stays the caller's).
  RunLogWriter(int fd, RunLogLines lines);
  // Writes what was added and not yet handed over, waits for the thread, puts the file on stable
  // storage (unless a write failed) and closes it; reports nothing (a failed run's way out).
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
  // A few hundred kilobytes a chunk: a write of about that many, and the run waits seldom.
  static constexpr std::size_t kChunkRoom = std::size_t{256} << 10;
  static constexpr std::uint64_t kChunks = 4;

  int HandOver();
  void WriteHandedOver();  // the thread
  int Write(const RunLogChunk& chunk);

  const int fd_;
  RunLogLines lines_;         // the thread's
  std::string text_;          // the thread's: a chunk's lines
  std::size_t unsynced_ = 0;  // the thread's: bytes written since the last write-back hint

  // The chunks go round: the run fills chunk handedOver_ % kChunks, the thread writes chunk
  // written_ % kChunks; those in between are waiting for the thread. Guarded by mutex_, as is
  // error_; each chunk belongs to one side at a time.
  std::array<RunLogChunk, kChunks> chunks_;
  RunLogChunk* current_;  // the run's
  std::uint64_t handedOver_ = 0;
  std::uint64_t written_ = 0;
  int error_ = 0;
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable chunkHandedOver_;
  std::condition_variable chunkWritten_;
  std::thread thread_;  // started when everything else is in place
};

#endif
