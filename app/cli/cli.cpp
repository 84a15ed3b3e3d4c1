// cli.cpp - from the arguments to the exit code; every failure of a command ends here, with
// the text the window's error box would show.
#include "cli.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "display.h"
#include "help_text.h"
#include "index_command.h"
#include "path_run.h"
#include "program_output.h"
#include "run_command.h"
#include "run_messages.h"
#include "undo_command.h"

namespace {

// Every message on standard error begins with the program's name, once: table errors carry it
// already (the table component bears the program's name), the others get it here.
std::string ForStandardError(const std::string& text) {
  constexpr std::string_view kProgram = "vellamor: ";
  return text.starts_with(kProgram) ? text : std::string(kProgram) + text;
}

int RunCommand(const CommandLine& line, std::ostream& out) {
  switch (line.mode) {
    case CommandMode::kHelp:
      out << HelpText();
      return kExitSuccess;
    case CommandMode::kVersion:
      out << VersionText() << '\n';
      return kExitSuccess;
    case CommandMode::kUndo:
      return UndoFromLog(line.undoLog, line.indexChoices, out);
    case CommandMode::kRun:
      return RunFromCommandLine(line.run, line.indexChoices, out);
    case CommandMode::kRebuildIndexes:
      return RebuildIndexesFromCommandLine(line.indexDirectory, line.indexChoices, out);
    case CommandMode::kWindow:
      break;
  }
  return kExitFailure;
}

}  // namespace

std::optional<int> HandleCommandLine(int argc, char** argv) {
  // Made before the first line is printed and flushed before each message on standard error.
  std::optional<ProgramOutput> output;
  const auto failed = [&output](const std::string& message) {
    if (output) output->Flush();
    std::cerr << ForStandardError(message) << '\n';
  };
  try {
    const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (line.mode == CommandMode::kWindow) {
      const std::optional<std::string> missing = MissingDisplayMessage();
      if (!missing) return std::nullopt;
      failed(*missing);
      return kExitFailure;
    }
    output.emplace(StandardOutputSink());
    return RunCommand(line, output->Stream());
  } catch (const ERunRefused& refusal) {
    failed(ErrorBoxText(refusal));
    return kExitRefused;
  } catch (const EIndexesNotKept& refusal) {
    std::cout.flush();
    std::cerr << ForStandardError(DescribeIndexRefusal(refusal)) << '\n';
    return kExitIndexRefused;
  } catch (const Exception& failure) {
    failed(ErrorBoxText(failure));
  } catch (const std::exception& failure) {
    failed(failure.what());
  }
  return kExitFailure;
}
