// command_line.cpp - the options, one table of names, each with the place its value goes.
#include "command_line.h"

#include <algorithm>
#include <charconv>

#include "ansi_text.h"

namespace {

enum class Option {
  kHelp,
  kVersion,
  kDirectory,
  kOld,
  kNew,
  kFirst,
  kForecast,
  kLog,
  kUndo,
  kRebuildIndexes,
};

struct OptionName {
  Option option;
  const char* name;
  bool takesValue;
};

constexpr OptionName kOptions[] = {
    {Option::kHelp, "--help", false},
    {Option::kVersion, "--version", false},
    {Option::kDirectory, "--verzeichnis", true},
    {Option::kOld, "--alt", true},
    {Option::kNew, "--neu", true},
    {Option::kFirst, "--ab", true},
    {Option::kForecast, "--probelauf", false},
    {Option::kLog, "--protokoll", true},
    {Option::kUndo, "--rueckgaengig", true},
    {Option::kRebuildIndexes, "--index-neu", true},
};

constexpr const char* kHint = " (Übersicht: vellamor --help)";

[[noreturn]] void Refuse(const std::string& why) { throw ECommandLineError(why + kHint); }

std::uint32_t RecordNumber(const std::string& text) {
  std::uint32_t recno = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), recno);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || recno == 0) {
    Refuse("--ab erwartet eine Satznummer ab 1, nicht \"" + text + "\"");
  }
  return recno;
}

bool Given(const std::vector<Option>& given, Option option) {
  return std::find(given.begin(), given.end(), option) != given.end();
}

// The arguments of the command, once every option has been read.
void CheckComplete(const CommandLine& line, const std::vector<Option>& given) {
  const auto has = [&given](Option option) { return Given(given, option); };
  if (line.mode == CommandMode::kUndo || line.mode == CommandMode::kRebuildIndexes) {
    const char* alone = line.mode == CommandMode::kUndo ? "--rueckgaengig" : "--index-neu";
    if (given.size() > 1) Refuse(std::string(alone) + " steht allein, ohne andere Optionen");
    return;
  }
  for (const auto& [option, name, takesValue] : kOptions) {
    const bool required =
        option == Option::kDirectory || option == Option::kOld || option == Option::kNew;
    if (required && !has(option)) Refuse(std::string("Für einen Lauf fehlt ") + name);
  }
  if (has(Option::kForecast) && has(Option::kLog)) {
    Refuse("--protokoll passt nicht zu --probelauf: ein Probelauf schreibt nichts");
  }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  if (arguments.empty()) return line;
  // A path or text that is not UTF-8 would match nothing, or name another file than meant.
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    if (!ansi_text::IsUtf8(arguments[at])) {
      Refuse("Das " + std::to_string(at + 1) +
             ". Argument ist kein UTF-8-Text; die Befehlszeile nimmt nur UTF-8 an");
    }
  }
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
    if (known->option == Option::kHelp) return CommandLine{CommandMode::kHelp, {}, {}, {}};
    if (known->option == Option::kVersion) return CommandLine{CommandMode::kVersion, {}, {}, {}};
    if (Given(given, known->option)) {
      Refuse(argument + " ist mehrfach angegeben");
    }
    given.push_back(known->option);
    std::string value;
    if (known->takesValue) {
      if (at + 1 == arguments.size()) Refuse(argument + " erwartet einen Wert");
      value = arguments[++at];
    }
    switch (known->option) {
      case Option::kDirectory:
        line.run.directory = value;
        break;
      case Option::kOld:
        line.run.oldText = value;
        break;
      case Option::kNew:
        line.run.newText = value;
        break;
      case Option::kFirst:
        line.run.firstRecord = RecordNumber(value);
        break;
      case Option::kForecast:
        line.run.forecastOnly = true;
        break;
      case Option::kLog:
        line.run.logFile = value;
        break;
      case Option::kUndo:
        line.undoLog = value;
        break;
      case Option::kRebuildIndexes:
        line.indexDirectory = value;
        break;
      case Option::kHelp:
      case Option::kVersion:
        break;
    }
  }
  line.mode = Given(given, Option::kUndo)             ? CommandMode::kUndo
              : Given(given, Option::kRebuildIndexes) ? CommandMode::kRebuildIndexes
                                                      : CommandMode::kRun;
  CheckComplete(line, given);
  return line;
}
