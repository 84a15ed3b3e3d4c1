// run_log.cpp - the log's place and its check, its creation, and its lines made durable.
#include "run_log.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <random>
#include <system_error>
#include <utility>

#include "exceptions.h"
#include "path_names.h"
#include "run_log_format.h"
#include "run_log_reader.h"
#include "system_reason_text.h"

namespace {

[[noreturn]] void RaiseCreateFailure(const std::string& what, const ace::Status& failure) {
  throw Exception("Das Protokoll " + what +
                  " kann nicht angelegt werden: " + SystemReasonText(ace::SystemErrno(failure)));
}

// Where logs go when no file is named: the user's state folder (file_system.h), "vellamor"
// within it.
std::string DefaultLogDirectory() {
  std::string state;
  const ace::Status found = ace::UserStateDirectory(&state);
  if (!found.ok()) {
    throw Exception("Das Protokoll kann nicht angelegt werden: " + found.error().message);
  }
  return ace::JoinPath(state, "vellamor");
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
[[noreturn]] void RaiseRefusal(const std::string& path, const ace::PlaceCheck& place, bool folder) {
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
  switch (place.fault) {
    case ace::PlaceFault::kLink:
      throw Exception(what + " ist eine symbolische Verknüpfung" + why + other);
    case ace::PlaceFault::kNotRegularFile:
      throw Exception(what +
                      " ist keine gewöhnliche Datei (ein Verzeichnis, ein Gerät oder eine Pipe); "
                      "ein Protokoll wird nur in eine Datei geschrieben. Abhilfe: eine neue Datei "
                      "nennen.");
    case ace::PlaceFault::kNotADirectory:
      throw Exception(what + " ist kein Verzeichnis" + why + other);
    case ace::PlaceFault::kOtherOwner:
      throw Exception(what + " gehört einem anderen Benutzer" + why + other);
    case ace::PlaceFault::kWritableByOthers:
#ifdef _WIN32
      throw Exception(what + " ist auch für andere Benutzer beschreibbar" + why +
                      " Abhilfe: in den Eigenschaften (Sicherheit) nur Ihnen Schreibrechte "
                      "lassen.");
#else
      throw Exception(what + " ist auch für andere beschreibbar (Rechte " + ModeText(place.mode) +
                      ")" + why + " Abhilfe: chmod " + (folder ? "700 " : "600 ") + path + ".");
#endif
    case ace::PlaceFault::kNone:
      break;
  }
  throw Exception(what + " ist nicht zu gebrauchen");
}

}  // namespace

RunLog::RunLog(std::string requestedFile, ace::FileSystem& files, const std::string& tableFile,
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
  if (const std::string refused = ace::RefusedNameCharacter(requested_); !refused.empty()) {
    throw Exception("Das Protokoll " + requested_ + " kann nicht angelegt werden: " + refused);
  }
  ace::PlaceCheck place;
  std::unique_ptr<ace::File> file;
  const ace::Status opened = files_.OpenPrivate(requested_, &place, &file);
  if (ace::SystemErrno(opened) == ENOENT) return;  // created with the first lines
  if (!opened.ok()) RaiseCreateFailure(requested_, opened);
  if (place.fault != ace::PlaceFault::kNone) RaiseRefusal(requested_, place, false);
  std::uint64_t size = 0;
  if (ace::Status sized = file->Size(&size); !sized.ok()) RaiseCreateFailure(requested_, sized);
  if (size == 0) {
    throw Exception("Die Protokolldatei " + requested_ +
                    " ist leer; angehängt wird nur an ein vollständiges Protokoll dieses "
                    "Programms. Abhilfe: die Datei löschen oder eine neue nennen.");
  }
  // Lines appended to anything but a whole log of this version could never be undone: they
  // would stand in the table itself, in a text, or merged into a torn last line.
  CheckLogToAppendTo(requested_, *file);
  existing_ = std::move(file);
}

void RunLog::CheckDefaultDirectory(const std::string& directory) {
  ace::PlaceCheck place;
  const ace::Status looked = files_.CheckPrivateDirectory(directory, &place);
  if (ace::SystemErrno(looked) == ENOENT) return;  // created with the first lines
  if (!looked.ok()) RaiseCreateFailure("im Verzeichnis " + directory, looked);
  if (place.fault != ace::PlaceFault::kNone) RaiseRefusal(directory, place, true);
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
  if (ace::Status synced = file_->Sync(); !synced.ok()) RaiseWriteFailure(synced);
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
  const ace::Status created = files_.Create(requested_, ace::Creation::kNewPrivate, &file_);
  // Made meanwhile by someone else: it is not the new file the run checked for.
  if (ace::SystemErrno(created) == EEXIST) {
    throw Exception("Die Protokolldatei " + requested_ +
                    " ist entstanden, während der Lauf plante; sie wird nicht benutzt. "
                    "Abhilfe: den Lauf wiederholen.");
  }
  if (!created.ok()) RaiseCreateFailure(requested_, created);
  fileName_ = requested_;
}

void RunLog::CreateInDefaultPlace() {
  const std::string directory = DefaultLogDirectory();
  if (const ace::Status made = ace::MakeDirectories(files_, directory); !made.ok()) {
    RaiseCreateFailure("im Verzeichnis " + made.error().file, made);
  }
  // Looked at again: made by the run itself, or found when the run began.
  CheckDefaultDirectory(directory);
  const std::string stem =
      ace::JoinPath(directory, "vellamor-" + TimeStamp(LocalNow(), "%Y-%m-%d_%H-%M-%S"));
  for (int attempt = 1;; ++attempt) {
    const std::string name = stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".csv";
    const ace::Status created = files_.Create(name, ace::Creation::kNewPrivate, &file_);
    if (created.ok()) {
      fileName_ = name;
      return;
    }
    if (ace::SystemErrno(created) != EEXIST) RaiseCreateFailure(name, created);
  }
}

void RunLog::Append(std::string_view text) {
  if (failed_) RaiseWriteFailure(ace::Status::Ok());
  if (ace::Status appended = file_->Append(text.data(), text.size()); !appended.ok()) {
    RaiseWriteFailure(appended);
  }
}

// A failure after another (`failure` Ok) names no reason: the first one did.
void RunLog::RaiseWriteFailure(const ace::Status& failure) {
  failed_ = true;
  throw Exception(
      "Das Protokoll " + fileName_ + " kann nicht geschrieben werden" +
      (failure.ok() ? std::string() : ": " + SystemReasonText(ace::SystemErrno(failure))));
}
