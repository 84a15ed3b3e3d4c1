// run_log.cpp - the log's place and creation; its lines go to the writer thread.
#include "run_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "exceptions.h"
#include "run_log_lines.h"
#include "run_log_system.h"
#include "run_log_writer.h"
#include "system_reason_text.h"

namespace {

std::string Reason(int error) { return SystemReasonText(error); }

[[noreturn]] void RaiseCreateFailure(const std::string& what, int error) {
  throw Exception("Das Protokoll " + what + " kann nicht angelegt werden: " + Reason(error));
}

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
  return text;
}

// A new file in the default place, never one that exists; its descriptor, its name in *name.
int CreateNewInDefaultPlace(std::string* name) {
  const std::string directory = DefaultLogDirectory();
  std::error_code failure;
  std::filesystem::create_directories(
      std::filesystem::path(std::u8string(directory.begin(), directory.end())), failure);
  if (failure) RaiseCreateFailure("im Verzeichnis " + directory, failure.value());
  const std::string stem = directory + kLogPathSeparator + "vellamor-" + TimeStamp();
  for (int attempt = 1;; ++attempt) {
    *name = stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".csv";
    const int fd = OpenLogFile(*name, O_WRONLY | O_CREAT | O_EXCL | O_APPEND);
    if (fd >= 0) return fd;
    if (errno != EEXIST) RaiseCreateFailure(*name, errno);
  }
}

}  // namespace

RunLog::RunLog(std::string requestedFile) : requested_(std::move(requestedFile)) {}

RunLog::~RunLog() = default;

void RunLog::Create(const std::string& tableFile, bool oemTable) {
  if (writer_ != nullptr) return;
  std::string name = requested_;
  int fd = -1;
  bool empty = true;
  if (name.empty()) {
    fd = CreateNewInDefaultPlace(&name);
  } else {
    fd = OpenLogFile(name, O_WRONLY | O_CREAT | O_APPEND);
    if (fd < 0) RaiseCreateFailure(name, errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
      const int error = errno;
      ::close(fd);
      RaiseCreateFailure(name, error);
    }
    empty = status.st_size == 0;
  }
  fileName_ = name;
  if (empty) {
    if (const int error = WriteWhole(fd, kRunLogHeader)) {
      ::close(fd);
      RaiseWriteFailure(error);
    }
  }
  writer_ = std::make_unique<RunLogWriter>(fd, RunLogLines(tableFile, oemTable));
}

void RunLog::Append(std::uint32_t recno, std::string_view oldStored, std::string_view newStored) {
  if (const int error = writer_->Add(recno, oldStored, newStored)) RaiseWriteFailure(error);
}

void RunLog::Flush() {
  if (writer_ == nullptr) return;
  if (const int error = writer_->Finish()) RaiseWriteFailure(error);
}

void RunLog::RaiseWriteFailure(int error) const {
  throw Exception("Das Protokoll " + fileName_ +
                  " kann nicht geschrieben werden: " + Reason(error));
}
