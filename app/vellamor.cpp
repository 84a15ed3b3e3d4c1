// vellamor - the program file: brings up the application object, creates the main window and
// runs the message loop until the window is closed. A failure that escapes these statements is
// shown in the generic error box and ends the program with exit code 1.
#include "application.h"
#include "unit1.h"

int main(int argc, char** argv) {
  return TApplication::Main(argc, argv, [] {
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    Application->CreateForm(Form1);
    Application->Run();
  });
}
