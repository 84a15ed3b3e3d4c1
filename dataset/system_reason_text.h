// system_reason_text.h - the system's reason for a refused call (an errno), in the words of our
// messages, for the layers above the data set: they reach the engine's table of reasons only
// through this layer.
#ifndef VELLAMOR_DATASET_SYSTEM_REASON_TEXT_H
#define VELLAMOR_DATASET_SYSTEM_REASON_TEXT_H

#include <string>

// German for the failures this tool meets, the C library's words for any other, always with the
// number: "Eingabe-/Ausgabefehler (errno 5)".
std::string SystemReasonText(int sysErrno);

#endif
