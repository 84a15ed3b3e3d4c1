// system_reason_text.h - the system's reason for a refused call (an errno), in the words of our
// messages, for the layers above the data set: they reach the engine's table of reasons only
// through this layer.
#ifndef VELLAMOR_DATASET_SYSTEM_REASON_TEXT_H
#define VELLAMOR_DATASET_SYSTEM_REASON_TEXT_H

#include <string>

// German, always with the number (engine/system_reason.h); a number without a German text reads
// "Systemfehler (errno N)".
std::string SystemReasonText(int sysErrno);

#endif
