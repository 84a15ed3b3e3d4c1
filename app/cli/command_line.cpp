// command_line.cpp - the options, one table of names, each with the place its value goes.
#include "command_line.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "ansi_text.h"

namespace {

// Turns the arguments into a CommandLine in one pass from left to right: each is looked up in
// kOptions, noted in `given`, and its value, if it takes one, goes to the field the switch picks.
// The mode is settled only after that pass, from what was given, and CheckComplete then judges the
// combination for that mode. A wrong argument or combination ends in Refuse, which throws, so a
// half-read line is not returned.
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
  kIndex,
  kIndexLeave,
  kIndexOrder,
};

struct OptionName {
  Option option;
  const char* name;
  bool takesValue;
  bool repeatable = false;
};

// A new option needs an enumerator, a row here and a case in the switch of ParseCommandLine. Names
// are compared whole, so "--ab=5" is an unknown option, not --ab with a value.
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
    {Option::kIndex, "--index", true, true},
    {Option::kIndexLeave, "--index-lassen", true, true},
    {Option::kIndexOrder, "--index-ordnung", true, true},
};

constexpr const char* kHint = " (Übersicht: vellamor --help)";

// [[noreturn]] is what lets IndexOrder end on a call of it, and lets the code after a check rely
// on the check having passed.
[[noreturn]] void Refuse(const std::string& why) { throw ECommandLineError(why + kHint); }

std::uint32_t RecordNumber(const std::string& text) {
  std::uint32_t recno = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), recno);
  // from_chars stops at the first character that is no digit and takes neither blanks nor a sign:
  // "12x" leaves `end` before the x, "-1" and "" give an error, 4294967296 is out of range for 32
  // bits. 0 parses but is no record number.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || recno == 0) {
    Refuse("--ab erwartet eine Satznummer ab 1, nicht \"" + text + "\"");
  }
  return recno;
}

// "deutsch", "bytes", or "NAME=deutsch", "NAME=bytes": the order for the index NAME, or for
// every index whose keys show none.
std::pair<std::string, TIndexOrder> IndexOrder(const std::string& text) {
  // The last "=" divides, so a name may hold one itself: "a=b=bytes" is the index "a=b" in the
  // order bytes. Without "=" the name stays empty, which stands for every index whose keys show no
  // order.
  const std::size_t equals = text.rfind('=');
  const std::string name = equals == std::string::npos ? "" : text.substr(0, equals);
  const std::string order = equals == std::string::npos ? text : text.substr(equals + 1);
  if (order == "deutsch") return {name, TIndexOrder::German};
  if (order == "bytes") return {name, TIndexOrder::Bytes};
  Refuse("--index-ordnung erwartet deutsch, bytes, NAME=deutsch oder NAME=bytes, nicht \"" + text +
         "\"");
}

bool Given(const std::vector<Option>& given, Option option) {
  return std::find(given.begin(), given.end(), option) != given.end();
}

bool IsIndexOption(Option option) {
  return option == Option::kIndex || option == Option::kIndexLeave || option == Option::kIndexOrder;
}

// The arguments of the command, once every option has been read.
void CheckComplete(const CommandLine& line, const std::vector<Option>& given) {
  const auto has = [&given](Option option) { return Given(given, option); };
  if (line.mode == CommandMode::kUndo || line.mode == CommandMode::kRebuildIndexes) {
    const bool undo = line.mode == CommandMode::kUndo;
    const char* alone = undo ? "--rueckgaengig" : "--index-neu";
    for (Option option : given) {
      // --index-lassen passes beside --rueckgaengig, but beside --index-neu it is refused. With
      // both commands given the mode is kUndo, so --index-neu is the option refused here.
      const bool command = option == (undo ? Option::kUndo : Option::kRebuildIndexes);
      // A rebuild leaves no index behind.
      if (command || (IsIndexOption(option) && (undo || option != Option::kIndexLeave))) continue;
      Refuse(std::string(alone) +
             (undo ? " nimmt nur --index, --index-lassen und --index-ordnung"
                   : " nimmt nur --index und --index-ordnung") +
             " an, keine anderen Optionen");
    }
    return;
  }
  for (const auto& [option, name, takesValue, repeatable] : kOptions) {
    const bool required =
        option == Option::kDirectory || option == Option::kOld || option == Option::kNew;
    // Going through the table makes the message name the first gap in its order: with --neu alone
    // it is --verzeichnis. Only presence counts, so an empty value is not missing here.
    if (required && !has(option)) Refuse(std::string("Für einen Lauf fehlt ") + name);
  }
  if (has(Option::kForecast) && has(Option::kLog)) {
    Refuse("--protokoll passt nicht zu --probelauf: ein Probelauf schreibt nichts");
  }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  // The default mode is kWindow; with at least one argument this function returns another mode or
  // throws.
  if (arguments.empty()) return line;
  // A path or text that is not UTF-8 would match nothing, or name another file than meant.
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    // Checked for all arguments before the first is interpreted, so even --help is refused when a
    // later argument is not UTF-8. The message gives the position, counted from 1, instead of the
    // text.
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
    // Drops what was read so far, but only once the loop gets here: an unknown option before
    // --help is still refused.
    if (known->option == Option::kHelp) return CommandLine{CommandMode::kHelp, {}, {}, {}, {}};
    if (known->option == Option::kVersion) {
      return CommandLine{CommandMode::kVersion, {}, {}, {}, {}};
    }
    if (Given(given, known->option) && !known->repeatable) {
      Refuse(argument + " ist mehrfach angegeben");
    }
    given.push_back(known->option);
    std::string value;
    if (known->takesValue) {
      if (at + 1 == arguments.size()) Refuse(argument + " erwartet einen Wert");
      // Stepping `at` keeps the loop from reading the value as an option: in "--alt --help" the
      // text to replace is "--help", and no help is shown.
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
      case Option::kIndex:
        line.indexChoices.tables.push_back(value);
        break;
      case Option::kIndexLeave:
        line.indexChoices.leave.push_back(value);
        break;
      case Option::kIndexOrder:
        line.indexChoices.orders.push_back(IndexOrder(value));
        break;
      // Both have returned above; they stand here so that the switch names every Option.
      case Option::kHelp:
      case Option::kVersion:
        break;
    }
  }
  // Must precede CheckComplete, which chooses its rules by the mode. Anything that is neither undo
  // nor rebuild counts as a run, so "--index x" alone is refused for lacking --verzeichnis.
  line.mode = Given(given, Option::kUndo)             ? CommandMode::kUndo
              : Given(given, Option::kRebuildIndexes) ? CommandMode::kRebuildIndexes
                                                      : CommandMode::kRun;
  CheckComplete(line, given);
  return line;
}
