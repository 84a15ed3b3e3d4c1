// run_command.h - the run of "Starten" without a window: `vellamor --verzeichnis DIR --alt TEXT
// --neu TEXT [--ab SATZ] [--probelauf] [--protokoll DATEI]`. It opens the table as "Prüfung"
// does and runs from record --ab.
#ifndef VELLAMOR_APP_CLI_RUN_COMMAND_H
#define VELLAMOR_APP_CLI_RUN_COMMAND_H

#include <ostream>

#include "command_line.h"

// Prints to `out` one line per changed record ("Satz 17: <old> -> <new>") as it is saved, then
// the run's summary; with --probelauf the same lines for the records the run would change,
// computed by the forecast (no lock, nothing written), then what a forecast says. Returns
// kExitSuccess. ERunRefused (nothing written) and every other failure raise; after a stop the
// failure's text ends with the --ab that resumes the run where it stopped.
int RunFromCommandLine(const RunArguments& arguments, const TIndexChoices& indexChoices,
                       std::ostream& out);

#endif
