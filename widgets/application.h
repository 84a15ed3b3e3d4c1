// application.h - the application object: start-up, the message loop of the main form and the
// default failure handling that shows every uncaught exception in an error box.
#ifndef VELLAMOR_WIDGETS_APPLICATION_H
#define VELLAMOR_WIDGETS_APPLICATION_H

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

#include "form.h"

class Exception;

class TApplication : public QApplication {
  Q_OBJECT

 public:
  // Closing a window does not end the loop by itself: only the closing of the form that Run
  // shows does. Qt's own texts are German (qt_german.h).
  TApplication(int& argc, char** argv);

  // Runs the program's start-up statements and maps their end to the exit code: 0 on a normal
  // end, 1 after a failure that escaped them, which is first shown in the generic error box.
  // The program's main owns the application, and its statements own the window:
  //   TApplication application(argc, argv);
  //   return application.StartUp([&] {
  //     application.Initialize();
  //     MainWindow window;
  //     application.Run(window);
  //   });
  int StartUp(const std::function<void()>& startUp);

  // Makes the platform's fonts available: registers Debian's metric-compatible Tahoma
  // (fonts-wine; on Windows from the folder "fonts" beside the program) when the font database
  // does not already know a Tahoma. Call it before the first form is made.
  void Initialize();

  // Shows `mainForm` (where it places itself, see TForm::SetPosition) and runs the message loop
  // until that form closes.
  void Run(TForm& mainForm);

  // The default failure handling: EAbort shows nothing; an object that is no Exception gets the
  // generic box (caption "Anwendungsfehler", naming its type and what() when it has one);
  // any other exception goes to ShowException. Returns when the box is answered.
  static void HandleException(const std::exception_ptr& error);
  // The error box: ErrorBoxText(error) (the innermost nested message, "." appended where due),
  // stop icon, one OK button, caption Title(), owned by the active window.
  static void ShowException(const Exception& error);

  // The title of the program, from the program file's name (see TitleOf).
  static QString Title();
  // The name of `programFile` without its directory, cut before its first ".", its first
  // character unchanged and every further one in lower case: "C:/x/PATHTOOL.EXE" -> "Pathtool".
  static QString TitleOf(const QString& programFile);

  // Guards every event: an exception that escapes its handling ends that handling and goes to
  // HandleException; the event then counts as not handled. Nothing crosses the event loop.
  bool notify(QObject* receiver, QEvent* event) override;
};

#endif
