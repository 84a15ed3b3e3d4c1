// program_output.cpp - the buffer and the console's writer.
#include "program_output.h"

ProgramOutput::ProgramOutput(std::unique_ptr<OutputSink> sink)
    : sink_(std::move(sink)), buffer_(*this), stream_(&buffer_) {
  pending_.reserve(kBufferBytes);
  if (sink_->IsConsole()) consoleWriter_ = std::thread([this] { WriteDueLines(); });
}

ProgramOutput::~ProgramOutput() {
  {
    const std::lock_guard<std::mutex> guard(mutex_);
    stopping_ = true;
  }
  stop_.notify_one();
  if (consoleWriter_.joinable()) consoleWriter_.join();
  Flush();
}

void ProgramOutput::Flush() {
  const std::lock_guard<std::mutex> guard(mutex_);
  WritePending(true);
}

void ProgramOutput::Append(const char* text, std::size_t count) {
  const std::lock_guard<std::mutex> guard(mutex_);
  pending_.append(text, count);
  if (pending_.size() >= kBufferBytes) WritePending(false);
}

void ProgramOutput::WritePending(bool everything) {
  // A line cut in two could show half on a console; a line longer than the buffer goes whole.
  const std::size_t lastEnd = pending_.rfind('\n');
  const std::size_t end =
      everything || lastEnd == std::string::npos ? pending_.size() : lastEnd + 1;
  if (end == 0) return;
  sink_->Write(std::string_view(pending_).substr(0, end));
  pending_.erase(0, end);
}

void ProgramOutput::WriteDueLines() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_.wait_for(lock, kConsoleDelay, [this] { return stopping_; })) {
    WritePending(false);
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
