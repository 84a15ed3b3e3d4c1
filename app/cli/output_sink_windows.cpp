// output_sink_windows.cpp - standard output on Windows: the handle behind the C run time's
// stdout, written to with one system call for the whole text (the C run time writes to a
// console and to NUL a character at a time).
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "output_sink.h"
#include "utf16.h"

namespace {

// Writes the whole of `units` (bytes or UTF-16 units) with `write`, short writes continued.
template <typename Unit, typename WriteCall>
bool WriteAll(const Unit* units, std::size_t count, WriteCall write) {
  while (count > 0) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 20));
    DWORD done = 0;
    if (!write(units, piece, &done) || done == 0) return false;
    units += done;
    count -= done;
  }
  return true;
}

class WindowsOutputSink : public OutputSink {
 public:
  WindowsOutputSink()
      : handle_(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stdout)))),
        console_(::GetConsoleMode(handle_, &consoleMode_) != 0) {}

  bool IsConsole() const override { return console_; }

  void Write(std::string_view text) override {
    if (failed_ || text.empty()) return;
    if (console_) {
      const std::wstring wide = utf16::WideFromUtf8(text);
      failed_ =
          !WriteAll(wide.data(), wide.size(), [this](const wchar_t* at, DWORD n, DWORD* done) {
            return ::WriteConsoleW(handle_, at, n, done, nullptr) != 0;
          });
      return;
    }
    std::string lines;
    lines.reserve(text.size() + text.size() / 32);
    for (const char c : text) {
      if (c == '\n') lines += '\r';
      lines += c;
    }
    failed_ = !WriteAll(lines.data(), lines.size(), [this](const char* at, DWORD n, DWORD* done) {
      return ::WriteFile(handle_, at, n, done, nullptr) != 0;
    });
  }

 private:
  const HANDLE handle_;
  DWORD consoleMode_ = 0;
  const bool console_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<OutputSink> StandardOutputSink() { return std::make_unique<WindowsOutputSink>(); }
