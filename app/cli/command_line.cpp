// command_line.cpp - the options, one table of names, each with the place its value goes.
#include "command_line.h"

#include <algorithm>

namespace {

enum class Option { kHelp, kVersion, kUndo };

struct OptionName {
  Option option;
  const char* name;
  bool takesValue;
};

constexpr OptionName kOptions[] = {
    {Option::kHelp, "--help", false},
    {Option::kVersion, "--version", false},
    {Option::kUndo, "--rueckgaengig", true},
};

constexpr const char* kHint = " (Übersicht: vellamor --help)";

[[noreturn]] void Refuse(const std::string& why) {
  throw ECommandLineError("vellamor: " + why + kHint);
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  if (arguments.empty()) return line;
  std::vector<Option> given;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    const auto known =
        std::find_if(std::begin(kOptions), std::end(kOptions),
                     [&argument](const OptionName& o) { return argument == o.name; });
    if (known == std::end(kOptions)) {
      Refuse(argument.starts_with("-") ? "Unbekannte Option \"" + argument + "\""
                                       : "Unerwartetes Argument \"" + argument + "\"");
    }
    if (known->option == Option::kHelp) return CommandLine{CommandMode::kHelp, {}};
    if (known->option == Option::kVersion) return CommandLine{CommandMode::kVersion, {}};
    if (std::find(given.begin(), given.end(), known->option) != given.end()) {
      Refuse(argument + " ist mehrfach angegeben");
    }
    given.push_back(known->option);
    std::string value;
    if (known->takesValue) {
      if (at + 1 == arguments.size()) Refuse(argument + " erwartet einen Wert");
      value = arguments[++at];
    }
    line.undoLog = value;
  }
  line.mode = CommandMode::kUndo;
  return line;
}
