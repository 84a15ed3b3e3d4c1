// run_log_system.h - the few calls through which the log reaches the system that differ between
// Linux and Windows: opening a log file by its UTF-8 name, putting it on stable storage, the
// log's default directory, and what an absolute table path looks like. On Windows a name goes to
// the system in UTF-16 and a file is opened in binary mode (the C run time would otherwise turn
// every LF into CR LF).
#ifndef VELLAMOR_APP_RUN_RUN_LOG_SYSTEM_H
#define VELLAMOR_APP_RUN_RUN_LOG_SYSTEM_H

#include <string>

// The system's separator in the default log's path.
#ifdef _WIN32
inline constexpr char kLogPathSeparator = '\\';
#else
inline constexpr char kLogPathSeparator = '/';
#endif

// ::open(path, flags | O_CLOEXEC, 0644); the descriptor, or -1 with errno set.
int OpenLogFile(const std::string& path, int flags);
// fsync: 0, or the errno.
int SyncLogFile(int fd);
// $XDG_STATE_HOME/vellamor or ~/.local/state/vellamor on Linux, %LOCALAPPDATA%\vellamor on
// Windows; throws Exception when the environment names neither.
std::string DefaultLogDirectory();
// "/..." on Linux; "C:\...", "C:/..." or "\\server\..." on Windows.
bool IsAbsoluteTablePath(const std::string& path);

#endif
