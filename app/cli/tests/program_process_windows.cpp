// RunProgram on Windows: the command-line program vellamor.com beside the test binary, started
// with CreateProcessW, its output and errors into files. Its lines end in CR LF there, as the C
// run time writes text on Windows; the result has them as "\n", as the tests' texts do.
#include <windows.h>

#include <stdexcept>

#include "dbf_test_support.h"
#include "program_process.h"

namespace {

std::wstring ProgramFile() {
  wchar_t self[MAX_PATH * 4];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  std::wstring path(self, length);
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"vellamor.com";
}

std::wstring NameOf(const std::wstring& entry) {
  return entry.substr(0, entry.find(L'=', 1));  // "=C:=C:\..." entries start with '='
}

// This process's environment with `overrides` ("NAME=value") in place, as a block of entries
// ended by an empty one.
std::wstring ChildEnvironment(const std::vector<std::string>& overrides) {
  std::vector<std::wstring> wideOverrides;
  for (const std::string& o : overrides) wideOverrides.push_back(dbf_test::WideText(o));
  std::wstring block;
  wchar_t* all = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = all; *entry != L'\0'; entry += wcslen(entry) + 1) {
    bool overridden = false;
    for (const std::wstring& o : wideOverrides) {
      overridden = overridden || _wcsicmp(NameOf(o).c_str(), NameOf(entry).c_str()) == 0;
    }
    if (!overridden) block.append(entry).push_back(L'\0');
  }
  ::FreeEnvironmentStringsW(all);
  for (const std::wstring& o : wideOverrides) block.append(o).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

std::string WithLineFeeds(std::string text) {
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  return text;
}

HANDLE Inheritable(const std::string& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(dbf_test::WideText(path).c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment) {
  const dbf_test::TempDir outputs;
  const std::string outFile = outputs.File("out"), errFile = outputs.File("err");
  const std::wstring program = ProgramFile();
  std::wstring commandLine = dbf_test::QuotedArgument(program);
  for (const std::string& word : arguments) {
    commandLine += L" " + dbf_test::QuotedArgument(dbf_test::WideText(word));
  }
  std::wstring block = ChildEnvironment(environment);

  const HANDLE out = Inheritable(outFile);
  const HANDLE err = Inheritable(errFile);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const bool started =
      ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &process);
  ::CloseHandle(out);
  ::CloseHandle(err);
  if (!started) throw std::runtime_error("cannot start vellamor.com beside the test binary");
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ProgramResult result;
  if (::GetExitCodeProcess(process.hProcess, &code)) result.exitCode = static_cast<int>(code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  result.out = WithLineFeeds(dbf_test::ReadFileBytes(outFile));
  result.err = WithLineFeeds(dbf_test::ReadFileBytes(errFile));
  return result;
}
