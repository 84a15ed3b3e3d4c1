/*
 * Builds Error values and turns them into text. The errno stays a number in the Error until Render
 * puts it into words, so messages must not spell out the system's reason themselves.
 */
#include "engine_error.h"

#include <cerrno>

#include "system_reason.h"

namespace ace {

Error MakeError(UNSIGNED32 code, std::string message, std::string file, int sysErrno) {
  return Error{code, std::move(message), std::move(file), sysErrno};
}

Error SystemError(const char* operationWithPath, const std::string& file, int sysErrno) {
#ifdef EDQUOT
  const bool full = sysErrno == ENOSPC || sysErrno == EDQUOT;
#else  // Windows: a quota is reported as a full disk
  const bool full = sysErrno == ENOSPC;
#endif
  const UNSIGNED32 code = full ? AE_DISK_FULL : AE_IO_ERROR;
  return MakeError(code, Format(operationWithPath, file) + " fehlgeschlagen", file, sysErrno);
}

std::string Format(const char* pattern, const std::string& value) {
  std::string text(pattern);
  // Only the pattern is searched, so a path that itself contains "%s" is inserted unchanged. A
  // pattern without the mark comes back as it is.
  const auto at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

std::string Render(const Error& error) {
  std::string text = "Fehler " + std::to_string(error.code) + ": " + error.message;
  if (error.sysErrno != 0) {
    text += ": ";
    text += system_reason::Describe(error.sysErrno);
  }
  return text;
}

}  // namespace ace
