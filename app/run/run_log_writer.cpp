// run_log_writer.cpp - the chunks' round between the run and the log's thread.
#include "run_log_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "run_log_system.h"

namespace {

// The log of a long run reaches a hundred megabytes; handed to the disk as it grows, it is not
// all still to be written when the run ends and waits for it.
constexpr std::size_t kWriteBackEvery = std::size_t{8} << 20;

}  // namespace

int WriteWhole(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that takes nothing makes no progress; retrying it would never end.
    if (written == 0) return ENOSPC;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

RunLogWriter::RunLogWriter(int fd, RunLogLines lines)
    : fd_(fd), lines_(std::move(lines)), current_(&chunks_[0]) {
  for (RunLogChunk& chunk : chunks_) chunk.Reserve(kChunkRoom);
}

RunLogWriter::~RunLogWriter() {
  {
    std::unique_lock lock(mutex_);
    if (!current_->Empty()) HandOverCurrent(lock);
    WaitForAllWritten(lock);
  }
  if (thread_.joinable()) thread_.join();
  if (error_ == 0) (void)SyncLogFile(fd_);
  ::close(fd_);
}

int RunLogWriter::HandOver() {
  std::unique_lock lock(mutex_);
  if (error_ != 0) return error_;
  HandOverCurrent(lock);
  chunkWritten_.wait(lock, [this] { return handedOver_ - written_ < kChunks; });
  current_ = &chunks_[handedOver_ % kChunks];
  return 0;
}

int RunLogWriter::Finish() {
  {
    std::unique_lock lock(mutex_);
    if (error_ == 0 && !current_->Empty()) HandOverCurrent(lock);
    WaitForAllWritten(lock);
    current_ = &chunks_[handedOver_ % kChunks];
    if (error_ != 0) return error_;
  }
  return SyncLogFile(fd_);
}

void RunLogWriter::HandOverCurrent(std::unique_lock<std::mutex>& lock) {
  ++handedOver_;
  if (writing_) return;  // the thread at work takes it before it ends
  writing_ = true;
  lock.unlock();
  // The last thread has left the chunks (writing_ was false) and is ending; it touches nothing
  // of the writer's any more.
  if (thread_.joinable()) thread_.join();
  try {
    thread_ = std::thread([this] { WriteHandedOver(); });
  } catch (const std::system_error&) {
    WriteHandedOver();
  }
  lock.lock();
}

void RunLogWriter::WaitForAllWritten(std::unique_lock<std::mutex>& lock) {
  chunkWritten_.wait(lock, [this] { return written_ == handedOver_; });
}

void RunLogWriter::WriteHandedOver() {
  std::unique_lock lock(mutex_);
  while (written_ < handedOver_) {
    RunLogChunk& chunk = chunks_[written_ % kChunks];
    const bool failed = error_ != 0;
    lock.unlock();
    const int error = failed ? 0 : Write(chunk);
    chunk.Clear();
    lock.lock();
    if (error_ == 0) error_ = error;
    ++written_;
    chunkWritten_.notify_one();
  }
  writing_ = false;
}

int RunLogWriter::Write(const RunLogChunk& chunk) {
  text_.clear();
  lines_.Append(chunk, text_);
  if (const int error = WriteWhole(fd_, text_)) return error;
  unsynced_ += text_.size();
  if (unsynced_ >= kWriteBackEvery) {
    unsynced_ = 0;
#ifdef __linux__
    // Only a request: a failure shows at the fsync of Finish, which waits for the disk.
    (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  }
  return 0;
}
