// system_reason_text.cpp - the engine's table of the system's reasons, passed on.
#include "system_reason_text.h"

#include "system_reason.h"

std::string SystemReasonText(int sysErrno) { return system_reason::Describe(sysErrno); }
