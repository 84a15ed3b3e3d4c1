// engine_failure.cpp - engine failure codes as EAdsDatabaseError.
#include "engine_failure.h"

#include <cstring>

#include "ansi_text.h"

std::string LastEngineErrorText(UNSIGNED32 code) {
  constexpr UNSIGNED16 kRoom = 600;
  char text[kRoom + 1] = {};
  UNSIGNED16 length = kRoom;
  UNSIGNED32 lastCode = 0;
  if (AdsGetLastError(&lastCode, text, &length) != AE_SUCCESS) length = 0;
  const std::size_t used = strnlen(text, length < kRoom ? length : kRoom);
  if (used == 0) return "Fehler " + std::to_string(code);
  // Messages and paths reach us in ANSI; they are not table data, so no OEM pairing applies.
  return ansi_text::ToUtf8(std::string_view(text, used), false);
}

EAdsDatabaseError EngineError(UNSIGNED32 code, const std::string& prefix) {
  return EAdsDatabaseError(prefix + LastEngineErrorText(code), code);
}

void CheckEngine(UNSIGNED32 code, const std::string& prefix) {
  if (code != AE_SUCCESS) throw EngineError(code, prefix);
}
