// engine_failure.h - turns an engine failure code into the platform's exception.
#ifndef VELLAMOR_DATASET_ENGINE_FAILURE_H
#define VELLAMOR_DATASET_ENGINE_FAILURE_H

#include <string>

#include "ace.h"
#include "exceptions.h"

// The engine's text for its last failure (AdsGetLastError with all the room it can fill), as
// UTF-8; "Fehler <code>" when the engine has no text.
std::string LastEngineErrorText(UNSIGNED32 code);

// The exception for a failure code: EAdsDatabaseError(prefix + the engine's text, code). Take it
// right after the failing call, before another call replaces the engine's last error.
EAdsDatabaseError EngineError(UNSIGNED32 code, const std::string& prefix);

// Nothing for AE_SUCCESS; otherwise raises EAdsDatabaseError(prefix + the engine's text, code).
void CheckEngine(UNSIGNED32 code, const std::string& prefix);

#endif
