// The test support on Windows, as the tests run it: under wine on Linux, which starts the
// independent reader (a Linux program) and translates paths between the two systems.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "dbf_test_support.h"
#include "dbf_test_system.h"
#include "utf16.h"

namespace dbf_test {

std::wstring WideText(const std::string& utf8) { return utf16::WideFromUtf8(utf8); }

std::string Utf8Path(const std::filesystem::path& path) {
  return utf16::Utf8FromWide(path.native());
}

// Quotes one word so that the C run time's parsing gives it back unchanged. Backslashes are
// special only before a quote mark, so they are counted first and written once the next character
// is known.
std::wstring QuotedArgument(const std::wstring& word) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote mark, n backslashes become 2n + 1: one backslash and a quote mark come out as
    // three backslashes and the quote mark. Before any other character the count stays as it is.
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  // Trailing backslashes stand before the closing quote mark, so they are doubled; otherwise the
  // last one would escape it and the word would run into the next.
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

// wine's own call (kernel32): the Linux path of a Windows path.
std::string ShellPathOf(const std::string& windowsPath) {
  using ToUnix = char* (*)(const wchar_t*);
  // Looked up at run time because only wine's kernel32 exports this function; on Windows itself
  // the lookup gives null.
  const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (toUnix == nullptr) throw std::runtime_error("not under wine: no Linux path for the reader");
  char* unix = toUnix(WideText(windowsPath).c_str());
  if (unix == nullptr) throw std::runtime_error("no Linux path for " + windowsPath);
  // Copied before the buffer, which belongs to the process heap, is freed.
  std::string path = unix;
  ::HeapFree(::GetProcessHeap(), 0, unix);
  return path;
}

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(std::filesystem::path(WideText(path)), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Sharing everything keeps this handle from shutting out other opens, so only byte ranges can
// conflict. The caller must check for INVALID_HANDLE_VALUE.
HANDLE OpenShared(const std::string& path) {
  return ::CreateFileW(WideText(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Tries an exclusive lock without waiting. The 64-bit offset and length are split into halves:
// offset 0x100000005 gives Offset 5 and OffsetHigh 1.
bool LockRange(HANDLE file, ByteRange range) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(range.offset);
  at.OffsetHigh = static_cast<DWORD>(range.offset >> 32);
  return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                      static_cast<DWORD>(range.length), static_cast<DWORD>(range.length >> 32),
                      &at) != 0;
}

// UnlockFileEx needs exactly the range that was locked, not a part of it.
void UnlockRange(HANDLE file, ByteRange range) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(range.offset);
  at.OffsetHigh = static_cast<DWORD>(range.offset >> 32);
  ::UnlockFileEx(file, 0, static_cast<DWORD>(range.length), static_cast<DWORD>(range.length >> 32),
                 &at);
}

}  // namespace

TempDir::TempDir() {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
  if (length == 0) throw std::runtime_error("GetTempPathW failed");
  std::wstring folder(base, length);
  // GetTempPathW ends the path with a backslash, and the candidate name adds its own.
  if (folder.back() == L'\\') folder.pop_back();
  std::random_device seed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring candidate = folder + L"\\dbf_test_" + std::to_wstring(seed());
    // CreateDirectoryW fails on a name that exists, so success means the directory is new and
    // belongs to this object. Any failure leads to another random name, up to 100 times.
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = utf16::Utf8FromWide(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory in " + utf16::Utf8FromWide(folder));
}

// wine starts a Linux program but gives no handle to wait for it: the shell writes the command's
// output into a file and, once it has ended, its exit code into another, which appears whole
// (renamed into place). The script is the shell's one argument, quoted as Windows reads it back:
// each quote mark escaped with a backslash (the commands here have no backslash before one).
std::string RunShellCommand(const std::string& command) {
  const TempDir work;
  const std::string output = ShellPathOf(work.File("output"));
  const std::string done = ShellPathOf(work.File("done"));
  // The parentheses send the output of the whole command to the file, not just that of its last
  // part. The semicolon lets echo run after a failure too, while && renames only a code that was
  // written.
  const std::string script = "(" + command + ") > '" + output + "'; echo $? > '" + done +
                             ".new' && mv '" + done + ".new' '" + done + "'";
  std::wstring quoted;
  for (wchar_t c : WideText(script)) {
    if (c == L'"') quoted += L'\\';
    quoted += c;
  }
  std::wstring commandLine = L"sh -c \"" + quoted + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer. Z: is the
  // drive under which wine shows the Linux root.
  if (!::CreateProcessW(L"Z:\\bin\\sh", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
    throw std::runtime_error("cannot start the shell for " + command);
  }
  if (process.hProcess != nullptr) ::CloseHandle(process.hProcess);
  if (process.hThread != nullptr) ::CloseHandle(process.hThread);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // The done file appears only after the command has ended and its output is closed, so the output
  // read below is complete.
  while (::GetFileAttributesW(WideText(work.File("done")).c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error(command + " did not end");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const std::string text = ReadWhole(work.File("output"));
  // rfind from position 0 tests only the start: "0" and a line feed pass, while "10" or "127"
  // begin with another digit and count as failure.
  if (ReadWhole(work.File("done")).rfind("0\n", 0) != 0) {
    throw std::runtime_error(command + " failed:\n" + text);
  }
  return text;
}

ForeignRangeLock::ForeignRangeLock(const std::string& path, ByteRange range)
    : file_(OpenShared(path)), range_(range) {
  // False both when the file could not be opened and when the range was refused; the destructor
  // then unlocks nothing.
  held_ = file_ != INVALID_HANDLE_VALUE && LockRange(file_, range);
}

ForeignRangeLock::~ForeignRangeLock() {
  if (file_ == INVALID_HANDLE_VALUE) return;
  // Unlocked before closing, because Windows may release a closed handle's locks only later.
  if (held_) UnlockRange(file_, range_);
  ::CloseHandle(file_);
}

// Finds out by taking the lock for a moment on a handle of its own. Windows locks belong to the
// handle, so a lock that this same process holds through another handle counts as well.
bool RangeLocked(const std::string& path, ByteRange range) {
  const HANDLE file = OpenShared(path);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  const bool free = LockRange(file, range);
  if (free) UnlockRange(file, range);
  ::CloseHandle(file);
  return !free;
}

SelfProcess::SelfProcess(const std::vector<std::string>& arguments) {
  wchar_t self[MAX_PATH * 4];
  if (::GetModuleFileNameW(nullptr, self, MAX_PATH * 4) == 0) {
    throw std::runtime_error("cannot find the test binary");
  }
  // The program's own path comes first, since the child's run time takes the first word as
  // argv[0].
  std::wstring commandLine = QuotedArgument(self);
  for (const std::string& word : arguments) commandLine += L" " + QuotedArgument(WideText(word));

  // Makes both ends of each pipe inheritable; the parent's ends are taken out again below. A child
  // that inherited toChild would hold its own input open and never see it end.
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
  // The standard handles reach the child only with inheritance on, hence TRUE.
  const bool started = ::CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
  ::CloseHandle(childIn);
  ::CloseHandle(childOut);
  // The child's ends are closed by now in either case; with childOut still open here, the read
  // below would not end when the child does.
  if (!started) {
    ::CloseHandle(toChild);
    ::CloseHandle(fromChild);
    throw std::runtime_error("CreateProcessW failed");
  }
  ::CloseHandle(process.hThread);
  process_ = reinterpret_cast<std::intptr_t>(process.hProcess);
  toChild_ = reinterpret_cast<std::intptr_t>(toChild);
  char c = 0;
  DWORD got = 0;
  // Waits for the child's first line, so a constructed SelfProcess has got that far or has closed
  // its output.
  while (::ReadFile(fromChild, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
    if (c != '\r') firstLine_ += c;  // the C run time's text mode ends a line with CR LF
  }
  ::CloseHandle(fromChild);
}

// Ends the child's input first, then waits without a time limit, so the child must stop once its
// input ends. -1 marks a handle as closed, which makes a second call harmless: it only returns the
// stored exit code.
int SelfProcess::Finish() {
  if (toChild_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(toChild_));
  toChild_ = -1;
  if (process_ != -1) {
    const auto process = reinterpret_cast<HANDLE>(process_);
    DWORD code = 0;
    if (::WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
        ::GetExitCodeProcess(process, &code)) {
      exitCode_ = static_cast<int>(code);
    }
    ::CloseHandle(process);
  }
  process_ = -1;
  return exitCode_;
}

SelfProcess::~SelfProcess() { Finish(); }

}  // namespace dbf_test
