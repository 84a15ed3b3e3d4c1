// vellamor - the program file. The command line is handled first, before any Qt object exists
// (its forms need no display). Without arguments it makes the application object and the main
// window, and runs the message loop until the window is closed. A failure that escapes these
// statements is shown in the generic error box and ends the program with exit code 1.
#include "application.h"
#include "cli.h"
#include "main_window.h"
#ifdef _WIN32
#include "windows_arguments.h"
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  // The arguments as UTF-8, read again from the system's UTF-16 (windows_arguments.h).
  WindowsArguments arguments;
  argc = arguments.argc();
  argv = arguments.argv();
#endif
  if (const std::optional<int> exitCode = HandleCommandLine(argc, argv)) return *exitCode;
  TApplication application(argc, argv);
  return application.StartUp([&application] {
    application.Initialize();
    MainWindow window;
    application.Run(window);
  });
}
