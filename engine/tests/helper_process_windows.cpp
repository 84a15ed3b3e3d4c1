// HelperProcess on Windows: the test binary started again with CreateProcessW, its standard
// input and output pipes (helper_process.h).
#include <windows.h>

#include <stdexcept>
#include <string>

#include "helper_process.h"

namespace {

// Windows' quoting of one argument on a command line (the rules CommandLineToArgvW reads back).
std::wstring Quoted(const std::wstring& word) {
  // Backslashes are counted and written late, because their number doubles only before a quote:
  // a\"b has one before its quote, gets 2 * 1 + 1 = 3 and becomes "a\\\"b".
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

// The first call only measures and the second converts. The length is passed explicitly, so no
// terminator is counted, and an empty string gives an empty result.
std::wstring Wide(const std::string& utf8) {
  const int room = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                         nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(room), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), room);
  return wide;
}

}  // namespace

HelperProcess::HelperProcess(const std::vector<std::string>& arguments) {
  wchar_t self[MAX_PATH * 4];
  if (::GetModuleFileNameW(nullptr, self, MAX_PATH * 4) == 0) {
    throw std::runtime_error("cannot find the test binary");
  }
  std::wstring commandLine = Quoted(self) + L" --helper";
  for (const std::string& word : arguments) commandLine += L" " + Quoted(Wide(word));

  // Both ends of each pipe start out inheritable, and the parent's two ends are then excluded. A
  // copy of toChild in the helper would keep its own stdin from ever ending.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE childIn = nullptr;
  HANDLE toChild = nullptr;
  HANDLE fromChild = nullptr;
  HANDLE childOut = nullptr;
  if (!::CreatePipe(&childIn, &toChild, &inherit, 0) ||
      !::CreatePipe(&fromChild, &childOut, &inherit, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  ::SetHandleInformation(toChild, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(fromChild, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childIn;
  startup.hStdOutput = childOut;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets a mutable buffer. The parent's
  // copies of the child's ends are closed right after; with childOut still open, the read below
  // would never end for a helper that exits without a line.
  const bool started = ::CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
  ::CloseHandle(childIn);
  ::CloseHandle(childOut);
  if (!started) {
    ::CloseHandle(toChild);
    ::CloseHandle(fromChild);
    throw std::runtime_error("CreateProcessW failed");
  }
  ::CloseHandle(process.hThread);
  process_ = process.hProcess;
  toChild_ = toChild;
  char c = 0;
  DWORD got = 0;
  // Blocks until the helper has reported, so the constructor returns with the lock already taken
  // or refused. An ended pipe also stops the loop, leaving what was read so far.
  while (::ReadFile(fromChild, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
    // Text mode output ends lines with "\r\n", so "0\r\n" is kept as "0".
    if (c != '\r') result_ += c;
  }
  ::CloseHandle(fromChild);
}

// Closing the helper's stdin must come before the wait, since a holding helper exits only at that
// end of input. Cleared handles make a second call do nothing.
void HelperProcess::Finish() {
  if (toChild_ != nullptr) ::CloseHandle(toChild_);
  toChild_ = nullptr;
  if (process_ != nullptr) {
    ::WaitForSingleObject(process_, INFINITE);
    ::CloseHandle(process_);
  }
  process_ = nullptr;
}

HelperProcess::~HelperProcess() { Finish(); }
