// run_log.cpp - the log's place and its check, its creation, and its lines made durable.
#include "run_log.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <random>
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

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local;
}

std::string TimeStamp(const std::tm& local, const char* format) {
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// JJJJMMTT-hhmmss-xxxxxxxx: when the run began, and eight random hex digits, so that runs begun
// in the same second (appending to one log) stay apart.
std::string NewRunMark() {
  std::random_device random;
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(random()));
  return TimeStamp(LocalNow(), "%Y%m%d-%H%M%S-") + hex;
}

#ifndef _WIN32  // Windows says who may write with a list of rights, not with a mode
std::string ModeText(std::uint32_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}
#endif

// Why the user's log cannot be kept there, and how to mend it. `folder`: the log folder, else
// the file asked for.
[[noreturn]] void RaiseRefusal(const std::string& path, const LogPlace& place, bool folder) {
  const std::string what =
      folder ? "Das Protokollverzeichnis " + path : "Die Protokolldatei " + path;
  const std::string why =
      folder ? " und wird nicht benutzt: wer es ändern kann, kann die Protokolle darin ersetzen, "
               "und ein Rückgängigmachen schreibt, was sie sagen."
             : "; an sie wird nichts angehängt: wer sie ändern kann, bestimmt, was ein "
               "Rückgängigmachen schreibt.";
  const std::string other = folder ? " Abhilfe: das Verzeichnis entfernen; das Programm legt "
                                     "es beim nächsten Lauf neu an, nur für Sie lesbar."
                                   : " Abhilfe: eine neue Datei nennen.";
  switch (place.refusal) {
    case LogPlaceRefusal::kLink:
      throw Exception(what + " ist eine symbolische Verknüpfung" + why + other);
    case LogPlaceRefusal::kNotRegularFile:
      throw Exception(what +
                      " ist keine gewöhnliche Datei (ein Verzeichnis, ein Gerät oder eine Pipe); "
                      "ein Protokoll wird nur in eine Datei geschrieben. Abhilfe: eine neue Datei "
                      "nennen.");
    case LogPlaceRefusal::kNotADirectory:
      throw Exception(what + " ist kein Verzeichnis" + why + other);
    case LogPlaceRefusal::kOtherOwner:
      throw Exception(what + " gehört einem anderen Benutzer" + why + other);
    case LogPlaceRefusal::kWritableByOthers:
#ifdef _WIN32
      throw Exception(what + " ist auch für andere Benutzer beschreibbar" + why +
                      " Abhilfe: in den Eigenschaften (Sicherheit) nur Ihnen Schreibrechte "
                      "lassen.");
#else
      throw Exception(what + " ist auch für andere beschreibbar (Rechte " + ModeText(place.mode) +
                      ")" + why + " Abhilfe: chmod " + (folder ? "700 " : "600 ") + path + ".");
#endif
    case LogPlaceRefusal::kNone:
      break;
  }
  throw Exception(what + " ist nicht zu gebrauchen");
}

// The folder that holds `path`: all before its last separator ("" for none).
std::string FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of(std::string("/") + kPathSeparator);
  return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// Creates `directory` and the folders above it that are missing, from the top down, each
// readable by the user only.
void CreateDirectories(LogFiles& files, const std::string& directory) {
  std::vector<std::string> missing;
  for (std::string folder = directory; !folder.empty(); folder = FolderOf(folder)) {
    if (files.LookAtDirectory(folder).error != ENOENT) break;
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
    : requested_(std::move(requestedFile)),
      files_(files),
      runMark_(NewRunMark()),
      lines_(tableFile, oemTable, runMark_) {
  if (requested_.empty()) {
    CheckDefaultDirectory(DefaultLogDirectory());
  } else {
    CheckRequested();
  }
}

RunLog::~RunLog() {
  if (recording_.joinable()) recording_.join();
}

// An existing file is opened and checked now, and its lines are appended through that open.
void RunLog::CheckRequested() {
  if (const std::string refused = RefusedNameCharacter(requested_); !refused.empty()) {
    throw Exception("Das Protokoll " + requested_ + " kann nicht angelegt werden: " + refused);
  }
  LogPlace place = files_.OpenExisting(requested_);
  if (place.error == ENOENT) return;  // created with the first lines
  if (place.error != 0) RaiseCreateFailure(requested_, place.error);
  if (place.refusal != LogPlaceRefusal::kNone) RaiseRefusal(requested_, place, false);
  std::uint64_t size = 0;
  if (const int error = place.file->Size(&size)) RaiseCreateFailure(requested_, error);
  if (size == 0) {
    throw Exception("Die Protokolldatei " + requested_ +
                    " ist leer; angehängt wird nur an ein vollständiges Protokoll dieses "
                    "Programms. Abhilfe: die Datei löschen oder eine neue nennen.");
  }
  // Lines appended to anything but a whole log of this version could never be undone: they
  // would stand in the table itself, in a text, or merged into a torn last line.
  CheckLogToAppendTo(requested_, *place.file);
  existing_ = std::move(place.file);
}

void RunLog::CheckDefaultDirectory(const std::string& directory) {
  const LogPlace place = files_.LookAtDirectory(directory);
  if (place.error == ENOENT) return;  // created with the first lines
  if (place.error != 0) RaiseCreateFailure("im Verzeichnis " + directory, place.error);
  if (place.refusal != LogPlaceRefusal::kNone) RaiseRefusal(directory, place, true);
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
  text_.clear();
  if (file_ == nullptr) {
    Create();
    for (const LoggedIndexOrder& index : indexes_) {
      lines_.AppendIndex(
          index.fileName,
          index.germanOrder ? run_log_format::kGermanOrderWord : run_log_format::kByteOrderWord,
          text_);
    }
  }
  lines_.AppendChanges(changes, text_);
  Append(text_);
  if (const int error = file_->Sync()) RaiseWriteFailure(error);
}

void RunLog::Create() {
  if (existing_ != nullptr) {
    file_ = std::move(existing_);
    fileName_ = requested_;
    return;
  }
  if (requested_.empty()) {
    CreateInDefaultPlace();
  } else {
    CreateRequested();
  }
  text_ = run_log_format::kHeader;
}

void RunLog::CreateRequested() {
  int error = 0;
  file_ = files_.Create(requested_, &error);
  if (file_ == nullptr) {
    // Made meanwhile by someone else: it is not the new file the run checked for.
    if (error == EEXIST) {
      throw Exception("Die Protokolldatei " + requested_ +
                      " ist entstanden, während der Lauf plante; sie wird nicht benutzt. "
                      "Abhilfe: den Lauf wiederholen.");
    }
    RaiseCreateFailure(requested_, error);
  }
  fileName_ = requested_;
}

void RunLog::CreateInDefaultPlace() {
  const std::string directory = DefaultLogDirectory();
  CreateDirectories(files_, directory);
  // Looked at again: made by the run itself, or found when the run began.
  CheckDefaultDirectory(directory);
  const std::string stem =
      directory + kPathSeparator + "vellamor-" + TimeStamp(LocalNow(), "%Y-%m-%d_%H-%M-%S");
  for (int attempt = 1;; ++attempt) {
    const std::string name = stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".csv";
    int error = 0;
    file_ = files_.Create(name, &error);
    if (file_ != nullptr) {
      fileName_ = name;
      return;
    }
    if (error != EEXIST) RaiseCreateFailure(name, error);
  }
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
