#include "windows_arguments.h"

#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "utf16.h"

namespace {

UINT g_consoleOutputPage = 0;

void RestoreConsolePage() { ::SetConsoleOutputCP(g_consoleOutputPage); }

// A window program has no console of its own; given arguments, it writes into that of the
// command prompt it was started from (the prompt does not wait for it: vellamor.com does).
void AttachToParentConsole() {
  if (::GetConsoleWindow() != nullptr || !::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  (void)std::freopen("CONOUT$", "w", stdout);
  (void)std::freopen("CONOUT$", "w", stderr);
}

}  // namespace

WindowsArguments::WindowsArguments() {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  for (int i = 0; wide != nullptr && i < count; ++i) words_.push_back(utf16::Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  for (std::string& word : words_) pointers_.push_back(word.data());
  pointers_.push_back(nullptr);

  if (count > 1) AttachToParentConsole();
  if (::GetConsoleWindow() != nullptr && ::GetConsoleOutputCP() != CP_UTF8) {
    g_consoleOutputPage = ::GetConsoleOutputCP();
    ::SetConsoleOutputCP(CP_UTF8);
    std::atexit(RestoreConsolePage);
  }
}
