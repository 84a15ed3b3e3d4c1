// program_output.cpp - the buffer and the console's writer.
#include "program_output.h"

ProgramOutput::ProgramOutput(std::unique_ptr<OutputSink> sink)
    : sink_(std::move(sink)), buffer_(*this), stream_(&buffer_) {
  pending_.reserve(kConsoleBacklog + kBufferBytes);
  taken_.reserve(kConsoleBacklog + kBufferBytes);
  if (sink_->IsConsole()) consoleWriter_ = std::thread([this] { WriteToConsole(); });
}

ProgramOutput::~ProgramOutput() {
  {
    const std::lock_guard<std::mutex> guard(mutex_);
    stopping_ = true;
  }
  due_.notify_one();
  if (consoleWriter_.joinable()) consoleWriter_.join();
  Flush();
}

void ProgramOutput::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  WriteTaken(lock, true);
}

void ProgramOutput::Append(const char* text, std::size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (consoleWriter_.joinable()) {
    drained_.wait(lock, [this] { return pending_.size() < kConsoleBacklog; });
    pending_.append(text, count);
    if (pending_.size() >= kBufferBytes) due_.notify_one();
    return;
  }
  pending_.append(text, count);
  if (pending_.size() >= kBufferBytes) WriteTaken(lock, false);
}

void ProgramOutput::WriteTaken(std::unique_lock<std::mutex>& lock, bool everything) {
  // A line cut in two could show half on a console; a line longer than the buffer goes whole.
  const std::size_t lastEnd = pending_.rfind('\n');
  const std::size_t end =
      everything || lastEnd == std::string::npos ? pending_.size() : lastEnd + 1;
  if (end == 0) return;
  {
    const std::lock_guard<std::mutex> sink(writing_);
    // The lines change places with the spare buffer, the unended rest stays pending: no copy
    // of the lines.
    taken_.assign(pending_, end);
    pending_.resize(end);
    taken_.swap(pending_);
    lock.unlock();
    drained_.notify_all();
    sink_->Write(taken_);
  }
  // Only with the sink let go: a thread that holds mutex_ may be waiting for it.
  lock.lock();
}

void ProgramOutput::WriteToConsole() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    due_.wait_for(lock, kConsoleDelay,
                  [this] { return stopping_ || pending_.size() >= kBufferBytes; });
    WriteTaken(lock, false);
  }
}

ProgramOutput::Buffer::int_type ProgramOutput::Buffer::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const char c = traits_type::to_char_type(ch);
  owner_.Append(&c, 1);
  return ch;
}

std::streamsize ProgramOutput::Buffer::xsputn(const char* text, std::streamsize count) {
  owner_.Append(text, static_cast<std::size_t>(count));
  return count;
}
