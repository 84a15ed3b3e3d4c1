// run_log.cpp - the log's place, its creation, and its lines made durable.
#include "run_log.h"

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "exceptions.h"
#include "run_log_format.h"
#include "run_log_reader.h"
#include "system_reason_text.h"

namespace {

[[noreturn]] void RaiseCreateFailure(const std::string& what, int error) {
  throw Exception("Das Protokoll " + what +
                  " kann nicht angelegt werden: " + SystemReasonText(error));
}

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
  return text;
}

// The folder that holds `path`: all before its last separator ("" for none).
std::string FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of(std::string("/") + kPathSeparator);
  return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

bool IsDirectory(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(
      std::filesystem::path(std::u8string(path.begin(), path.end())), ignored);
}

// Creates `directory` and the folders above it that are missing, from the top down, each
// readable by the user only.
void CreateDirectories(LogFiles& files, const std::string& directory) {
  std::vector<std::string> missing;
  for (std::string folder = directory; !folder.empty() && !IsDirectory(folder);
       folder = FolderOf(folder)) {
    missing.push_back(folder);
  }
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    const int error = files.MakeDirectory(*folder);
    if (error != 0 && error != EEXIST) RaiseCreateFailure("im Verzeichnis " + *folder, error);
  }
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
  const std::string directory = DefaultLogDirectory();
  CreateDirectories(files_, directory);
  const std::string stem = directory + kPathSeparator + "vellamor-" + TimeStamp();
  for (int attempt = 1;; ++attempt) {
    const std::string name = stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".csv";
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
