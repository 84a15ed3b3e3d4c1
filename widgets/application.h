// application.h - the application object: start-up, the main form, the message loop and the
// default failure handling that shows every uncaught exception in an error box.
#ifndef VELLAMOR_WIDGETS_APPLICATION_H
#define VELLAMOR_WIDGETS_APPLICATION_H

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "form.h"

class Exception;

class TApplication : public QApplication {
  Q_OBJECT

 public:
  // Sets the global `Application`; only one may exist. Closing the last window does not end
  // the loop by itself: only the main form's closing does (see TForm::Close). Qt's own texts
  // are German (qt_german.h).
  TApplication(int& argc, char** argv);
  // Destroys the forms made by CreateForm (newest first) before the application goes away.
  ~TApplication() override;

  // Runs the program's start-up statements in a fresh application object and maps their end
  // to the exit code: 0 on a normal end, 1 after a failure that escaped them, which is first
  // shown in the generic error box. The program file's main is just
  //   return TApplication::Main(argc, argv, [] { Application->Initialize(); ... });
  static int Main(int argc, char** argv, const std::function<void()>& startUp);
  // The part of Main that needs the application object already made.
  int StartUp(const std::function<void()>& startUp);

  // Makes the platform's fonts available: registers Debian's metric-compatible Tahoma
  // (fonts-wine; on Windows from the folder "fonts" beside the program) when the font database
  // does not already know a Tahoma.
  void Initialize();

  // Creates a T (a TForm) without a parent, invisible, owned by the application, and stores it
  // in `reference` before anything else can see it. The first form created becomes MainForm().
  template <class T>
  void CreateForm(T*& reference) {
    auto form = std::make_unique<T>();
    reference = form.get();
    AdoptForm(std::move(form));
  }
  TForm* MainForm() const { return mainForm_; }

  // Shows the main form (where it places itself, see TForm::Position) and runs the message loop
  // until Terminate; returns at once when Terminate came first.
  void Run();
  // Ends the message loop that Run runs.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // The default failure handling: EAbort shows nothing; an object that is no Exception gets the
  // generic box (caption "Anwendungsfehler", naming its type and what() when it has one);
  // any other exception goes to ShowException. Returns when the box is answered.
  void HandleException(const std::exception_ptr& error);
  // The error box: ErrorBoxText(error) (the innermost nested message, "." appended where due),
  // stop icon, one OK button, caption Title(), owned by the active window.
  void ShowException(const Exception& error);

  // The title of the program, from the program file's name (see TitleOf).
  QString Title() const;
  // The name of `programFile` without its directory, cut before its first ".", its first
  // character unchanged and every further one in lower case: "C:/x/PATHTOOL.EXE" -> "Pathtool".
  static QString TitleOf(const QString& programFile);

  // Guards every event: an exception that escapes its handling ends that handling and goes to
  // HandleException; the event then counts as not handled. Nothing crosses the event loop.
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void AdoptForm(std::unique_ptr<TForm> form);

  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
};

// The one application object, set while it exists.
extern TApplication* Application;

#endif
