// engine_error.h - errors as values inside the engine.
//
// An Error carries its API code (the category a caller can act on), the file it concerns, the
// system's errno when the system refused something, and the German sentence (UTF-8) that says
// what failed. The numbered text ("Fehler 6101: ...") is made only at the C boundary (Render).
#ifndef VELLAMOR_ENGINE_ENGINE_ERROR_H
#define VELLAMOR_ENGINE_ENGINE_ERROR_H

#include <memory>
#include <string>
#include <utility>

#include "ace.h"

namespace ace {

struct Error {
  UNSIGNED32 code = AE_SUCCESS;
  std::string message;  // UTF-8, names the file and the cause, without the number
  std::string file;     // UTF-8 path, empty when no file is concerned
  int sysErrno = 0;     // the system's reason, appended in words when non-zero
};

// Success is a null pointer, so that the per-record path passes one word around.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::make_unique<Error>(std::move(error))) {}  // NOLINT
  static Status Ok() { return Status(); }

  bool ok() const { return error_ == nullptr; }
  const Error& error() const { return *error_; }
  UNSIGNED32 code() const { return error_ ? error_->code : AE_SUCCESS; }

 private:
  std::unique_ptr<Error> error_;
};

// Returns the failure of expr (a temporary or a local Status, which it then consumes).
#define ACE_RETURN_IF_ERROR(expr)                                \
  do {                                                           \
    auto&& status_ = (expr);                                     \
    if (!status_.ok()) return ::ace::Status(std::move(status_)); \
  } while (0)

Error MakeError(UNSIGNED32 code, std::string message, std::string file = {}, int sysErrno = 0);

// A failed system call on a file: AE_DISK_FULL for a full device or quota, else AE_IO_ERROR.
// operation is the German phrase around the path, e.g. "Schreiben in %s".
Error SystemError(const char* operationWithPath, const std::string& file, int sysErrno);

// "Fehler <code>: <message>[: <the system's reason, system_reason.h>]", UTF-8.
std::string Render(const Error& error);

// Replaces the first "%s" in pattern by value.
std::string Format(const char* pattern, const std::string& value);

}  // namespace ace

#endif
