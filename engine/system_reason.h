// system_reason.h - the system's reason for a refused call (an errno) in the words of our
// messages: German, always with the number, e.g. "Eingabe-/Ausgabefehler (errno 5)"; a number the
// table does not know reads "Systemfehler (errno N)", never the C library's English. The layers
// above the data set get it through system_reason_text.h there.
#ifndef VELLAMOR_ENGINE_SYSTEM_REASON_H
#define VELLAMOR_ENGINE_SYSTEM_REASON_H

#include <string>

namespace system_reason {

std::string Describe(int sysErrno);

}  // namespace system_reason

#endif
