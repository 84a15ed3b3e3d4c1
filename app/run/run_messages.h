// run_messages.h - the words in which runs and undos report what they did, for the window and
// the command line alike.
#ifndef VELLAMOR_APP_RUN_RUN_MESSAGES_H
#define VELLAMOR_APP_RUN_RUN_MESSAGES_H

#include <cstdint>
#include <string>
#include <string_view>

// "Satz 17: <from> -> <to>", one record's path before and after (no line break).
std::string ChangeLine(std::uint32_t recno, std::string_view from, std::string_view to);

#endif
