// command_line.h - what the program's arguments ask for. Without arguments the program opens its
// window; every other form is handled without a window, without a display and without any Qt
// object.
#ifndef VELLAMOR_APP_CLI_COMMAND_LINE_H
#define VELLAMOR_APP_CLI_COMMAND_LINE_H

#include <cstdint>
#include <string>
#include <vector>

#include "ads_indexes.h"
#include "exceptions.h"

// The exit codes of the command line (the window ends with 0, or 1 after a failed start-up).
enum ExitCode : int {
  kExitSuccess = 0,
  kExitFailure = 1,       // a failure, a wrong command line, or no display for the window
  kExitRefused = 2,       // the run refused before writing: a result the field cannot store
  kExitLeftAlone = 3,     // the undo left records alone that changed since the run, or lines out
  kExitIndexRefused = 4,  // refused before writing: an index of the table could not be kept
};

enum class CommandMode { kWindow, kHelp, kVersion, kRun, kUndo, kRebuildIndexes };

// Texts as the arguments carry them, UTF-8 (anything else is refused).
struct RunArguments {
  std::string directory;          // --verzeichnis
  std::string oldText;            // --alt
  std::string newText;            // --neu
  std::uint32_t firstRecord = 1;  // --ab
  bool forecastOnly = false;      // --probelauf
  std::string logFile;            // --protokoll; empty: a new log in the default place
};

struct CommandLine {
  CommandMode mode = CommandMode::kWindow;
  RunArguments run;            // kRun
  std::string undoLog;         // kUndo
  std::string indexDirectory;  // kRebuildIndexes
  // --index (repeatable), --index-lassen (repeatable), --index-ordnung (deutsch, bytes, or
  // NAME=deutsch / NAME=bytes, repeatable): for a run, an undo, --index-neu (not --index-lassen).
  TIndexChoices indexChoices;
};

// A command line the program does not accept; Message() says why, in German, with the hint to
// --help in brackets.
class ECommandLineError : public Exception {
 public:
  using Exception::Exception;
};

// Reads the arguments after the program's name, left to right. An option's value is the next
// argument as it stands, even when it begins with "-". --help and --version answer at once,
// whatever follows them. An argument that is not UTF-8, an unknown option, a missing value, an
// option given twice (but the index options), a record number that is none, an order that is
// none, a run lacking --verzeichnis, --alt or --neu, --protokoll with --probelauf, and
// --rueckgaengig or --index-neu with any other option than the index options it takes raise
// ECommandLineError.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

#endif
