// run_log.cpp - the log's place, its creation, and its lines made durable.
#include "run_log.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <utility>

#include "exceptions.h"
#include "run_log_format.h"
#include "run_log_reader.h"
#include "system_reason_text.h"

namespace {

[[noreturn]] void RaiseCreateFailure(const std::string& what, int error) {
  throw Exception("Das Protokoll " + what +
                  " kann nicht angelegt werden: " + SystemReasonText(error));
}

// XDG: a relative $XDG_STATE_HOME is to be ignored, not taken relative to the current directory
// (which the directory dialog moves).
std::string StateHome() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return state;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    throw Exception(
        "Das Protokoll kann nicht angelegt werden: weder XDG_STATE_HOME noch HOME nennt ein "
        "absolutes Verzeichnis");
  }
  return std::string(home) + "/.local/state";
}

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
  return text;
}

// Creates `directory` and those above it that are missing, each readable by the user only.
void CreateDirectories(LogFiles& files, const std::string& directory) {
  for (std::size_t end = directory.find('/', 1);; end = directory.find('/', end + 1)) {
    const std::string part = directory.substr(0, end);
    const int error = files.CreateDirectory(part);
    if (error != 0 && error != EEXIST) RaiseCreateFailure("im Verzeichnis " + part, error);
    if (end == std::string::npos) return;
  }
}

bool IsNonEmptyFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && status.st_size > 0;
}

}  // namespace

RunLog::RunLog(std::string requestedFile, LogFiles& files, const std::string& tableFile,
               bool oemTable)
    : requested_(std::move(requestedFile)), files_(files), lines_(tableFile, oemTable) {}

RunLog::~RunLog() {
  if (recording_.joinable()) recording_.join();
}

void RunLog::Record(const PlannedChanges& changes) {
  WaitForRecorded();
  RecordNow(changes);
}

void RunLog::BeginRecording(const PlannedChanges& changes) {
  WaitForRecorded();
  try {
    recording_ = std::thread([this, &changes] {
      try {
        RecordNow(changes);
      } catch (...) {
        recordingFailure_ = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    RecordNow(changes);  // no thread to be had: the run waits for the disk instead
  }
}

void RunLog::WaitForRecorded() {
  if (recording_.joinable()) recording_.join();
  if (recordingFailure_ != nullptr) std::rethrow_exception(std::exchange(recordingFailure_, {}));
}

void RunLog::RecordNow(const PlannedChanges& changes) {
  if (changes.Empty()) return;
  if (file_ == nullptr) Create();
  text_.clear();
  lines_.Append(changes, text_);
  Append(text_);
  if (const int error = file_->Sync()) RaiseWriteFailure(error);
}

void RunLog::Create() {
  if (requested_.empty()) {
    CreateInDefaultPlace();
  } else {
    OpenRequested();
  }
}

void RunLog::OpenRequested() {
  // Lines appended to anything but a whole log of this tool could never be undone: they would
  // stand in the table itself, in a text, or merged into a torn last line.
  const bool appending = IsNonEmptyFile(requested_);
  if (appending) CheckLogToAppendTo(requested_);
  int error = 0;
  file_ = files_.Open(requested_, !appending, &error);
  // A file created meanwhile, or an empty one, is taken as it is found.
  if (file_ == nullptr && error == EEXIST) file_ = files_.Open(requested_, false, &error);
  if (file_ == nullptr) RaiseCreateFailure(requested_, error);
  fileName_ = requested_;
  if (!appending) Append(run_log_format::kHeader);
}

void RunLog::CreateInDefaultPlace() {
  const std::string directory = StateHome() + "/vellamor";
  CreateDirectories(files_, directory);
  const std::string stem = directory + "/vellamor-" + TimeStamp();
  for (int attempt = 1;; ++attempt) {
    const std::string name =
        stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".csv";
    int error = 0;
    file_ = files_.Open(name, true, &error);
    if (file_ != nullptr) {
      fileName_ = name;
      break;
    }
    if (error != EEXIST) RaiseCreateFailure(name, error);
  }
  Append(run_log_format::kHeader);
}

void RunLog::Append(std::string_view text) {
  if (failed_) RaiseWriteFailure(0);
  if (const int error = file_->Append(text)) RaiseWriteFailure(error);
}

void RunLog::RaiseWriteFailure(int error) {
  failed_ = true;
  throw Exception("Das Protokoll " + fileName_ + " kann nicht geschrieben werden" +
                  (error == 0 ? std::string() : ": " + SystemReasonText(error)));
}
