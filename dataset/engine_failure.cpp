// engine_failure.cpp - engine failure codes as EAdsDatabaseError.
#include "engine_failure.h"

#include <cstdint>
#include <cstring>
#include <string>

std::string LastEngineErrorText(UNSIGNED32 code) {
  // All the room the API can give: a text names paths, which may be thousands of bytes long.
  constexpr UNSIGNED16 kRoom = UINT16_MAX;
  std::string text(kRoom, '\0');
  UNSIGNED16 length = kRoom;
  UNSIGNED32 lastCode = 0;
  if (AdsGetLastError(&lastCode, text.data(), &length) != AE_SUCCESS) length = 0;
  const std::size_t used = strnlen(text.data(), length);
  if (used == 0) return "Fehler " + std::to_string(code);
  // UTF-8 already, paths in it whole (ace.h).
  return text.substr(0, used);
}

EAdsDatabaseError EngineError(UNSIGNED32 code, const std::string& prefix) {
  return EAdsDatabaseError(prefix + LastEngineErrorText(code), code);
}

void CheckEngine(UNSIGNED32 code, const std::string& prefix) {
  if (code != AE_SUCCESS) throw EngineError(code, prefix);
}
