// help_text.h - what `vellamor --help` and `vellamor --version` print.
#ifndef VELLAMOR_APP_CLI_HELP_TEXT_H
#define VELLAMOR_APP_CLI_HELP_TEXT_H

#include <string>

std::string VersionText();  // "vellamor 1.0.0"
std::string HelpText();     // German: every form of the command line, its output, exit codes

#endif
