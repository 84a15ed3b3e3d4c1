// dbf_test_system.h - the parts of the test support that reach the system: a temporary
// directory (TempDir's constructor) and the independent reader's process, in one file for Linux
// (dbf_test_system_posix.cpp) and one for Windows under wine (dbf_test_system_windows.cpp).
// RunShellCommand, which dbf_test_support.h declares, is defined there too.
#ifndef VELLAMOR_ENGINE_TESTS_SUPPORT_DBF_TEST_SYSTEM_H
#define VELLAMOR_ENGINE_TESTS_SUPPORT_DBF_TEST_SYSTEM_H

#include <string>

namespace dbf_test {

// The shell command that runs the independent reader (Debian's dbfread through /usr/bin/python3)
// on the file `shellPath`, its errors on its output.
std::string IndependentReaderCommand(const std::string& shellPath);
// The path of a file as the shell of RunShellCommand (dbf_test_support.h) spells it: the same on
// Linux, the Linux path under wine.
std::string ShellPathOf(const std::string& path);

}  // namespace dbf_test

#endif
