#include "run_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include "byte_scan.h"
#include "exceptions.h"
#include "system_reason_text.h"

namespace {

constexpr std::string_view kHeader = "\xEF\xBB\xBFTabelle;Satz;Alt;Neu\r\n";

std::string Reason(int error) { return SystemReasonText(error); }

[[noreturn]] void RaiseCreateFailure(const std::string& what, int error) {
  throw Exception("Das Protokoll " + what + " kann nicht angelegt werden: " + Reason(error));
}

std::string DefaultDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && *state != '\0') return std::string(state) + "/vellamor";
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    throw Exception(
        "Das Protokoll kann nicht angelegt werden: weder XDG_STATE_HOME noch HOME ist gesetzt");
  }
  return std::string(home) + "/.local/state/vellamor";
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
  const std::string directory = DefaultDirectory();
  std::error_code failure;
  std::filesystem::create_directories(directory, failure);
  if (failure) RaiseCreateFailure("im Verzeichnis " + directory, failure.value());
  const std::string stem = directory + "/vellamor-" + TimeStamp();
  for (int attempt = 1;; ++attempt) {
    *name = stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".csv";
    const int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    if (errno != EEXIST) RaiseCreateFailure(*name, errno);
  }
}

// ";", '"', CR and LF make a field need quotes; a run writes two paths for every record it
// changes.
bool NeedsQuotes(std::string_view text) { return byte_scan::Holds<';', '"', '\r', '\n'>(text, 0); }

// A field as the CSV line holds it.
void AppendField(std::string& line, std::string_view text) {
  if (!NeedsQuotes(text)) {
    line.append(text);
    return;
  }
  line += '"';
  for (char c : text) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

// A run appends a line for each of up to millions of records: a large buffer keeps the writes
// few.
constexpr std::size_t kWriteBuffer = std::size_t{1} << 20;
// The log of a long run reaches a hundred megabytes; handed to the disk as it grows, it is not
// all still to be written when the run ends and waits for it.
constexpr std::size_t kWriteBackEvery = std::size_t{8} << 20;

}  // namespace

RunLog::RunLog(std::string requestedFile) : requested_(std::move(requestedFile)) {}

RunLog::~RunLog() {
  if (file_ == nullptr) return;
  if (std::fflush(file_) == 0) (void)::fsync(fileno(file_));
  std::fclose(file_);
}

void RunLog::Create(const std::string& tableFile) {
  if (file_ != nullptr) return;
  tableField_.clear();
  AppendField(tableField_, tableFile);
  std::string name = requested_;
  int fd = -1;
  bool empty = true;
  if (name.empty()) {
    fd = CreateNewInDefaultPlace(&name);
  } else {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) RaiseCreateFailure(name, errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
      const int error = errno;
      ::close(fd);
      RaiseCreateFailure(name, error);
    }
    empty = status.st_size == 0;
  }
  file_ = ::fdopen(fd, "a");
  if (file_ == nullptr) {
    const int error = errno;
    ::close(fd);
    RaiseCreateFailure(name, error);
  }
  // The buffer must be given: with none, the C library takes its own of one disk block.
  buffer_ = std::make_unique<char[]>(kWriteBuffer);
  std::setvbuf(file_, buffer_.get(), _IOFBF, kWriteBuffer);
  fileName_ = name;
  if (empty) Write(kHeader);
  if (std::fflush(file_) != 0) RaiseWriteFailure(errno);
}

void RunLog::Append(std::uint32_t recno, std::string_view oldPath, std::string_view newPath) {
  // Into the room of the last line: no allocation per record.
  std::string& line = line_;
  line.assign(tableField_);
  line += ';';
  char number[16];
  line.append(number, std::to_chars(number, number + sizeof number, recno).ptr);
  line += ';';
  AppendField(line, oldPath);
  line += ';';
  AppendField(line, newPath);
  line += "\r\n";
  Write(line);
  unsynced_ += line.size();
  if (unsynced_ >= kWriteBackEvery) StartWriteBack();
}

void RunLog::StartWriteBack() {
  unsynced_ = 0;
  if (std::fflush(file_) != 0) RaiseWriteFailure(errno);
#ifdef __linux__
  // Only a request: a failure shows at the fsync of Flush, which waits for the disk.
  (void)::sync_file_range(fileno(file_), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

void RunLog::Flush() {
  if (file_ == nullptr) return;
  if (std::fflush(file_) != 0 || ::fsync(fileno(file_)) != 0) RaiseWriteFailure(errno);
}

void RunLog::Write(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) RaiseWriteFailure(errno);
}

void RunLog::RaiseWriteFailure(int error) const {
  throw Exception("Das Protokoll " + fileName_ +
                  " kann nicht geschrieben werden: " + Reason(error));
}
