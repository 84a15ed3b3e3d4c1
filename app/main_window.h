// main_window.h - the main window MainWindow: the controls of its form description
// (main_window.ui), the non-visual components it owns (settings in table_opener.cpp) and its six
// click handlers.
#ifndef VELLAMOR_APP_UNIT1_H
#define VELLAMOR_APP_UNIT1_H

#include <QObject>
#include <memory>
#include <string>

#include "form.h"
#include "message_box.h"

class TAdvGlowButton;
class TAdsConnection;
class TAdsTable;
class TDataSource;
class TDBGrid;
class TEdit;
class TJvSelectDirectory;
class TLabel;
struct TableOpener;

class MainWindow : public TForm {
  Q_OBJECT

 public:
  // Builds the window from its form description, invisible, with the connection unconnected and
  // the table closed; binds each button's click to its handler.
  explicit MainWindow(QWidget* parent = nullptr);
  // Detaches the grid first, then closes the table and releases the connection.
  ~MainWindow() override;

  // The window's components, owned by it, in the order of its declaration. In the window's
  // description (main_window.ui) the parts keep the names they had there (tableDirectoryEdit,
  // startButton, ...); the constructor says which is which.
  TAdvGlowButton* quitButton;
  TAdsConnection* connection;
  TJvSelectDirectory* directoryDialog;
  TAdsTable* table;
  TDataSource* dataSource;
  TLabel* tableDirectoryLabel;
  TLabel* oldPathLabel;
  TLabel* checkLabel;
  TLabel* logbookLabel;
  TEdit* tableDirectoryEdit;
  TAdvGlowButton* browseTableDirectoryButton;
  TEdit* newPathEdit;
  TAdvGlowButton* browseNewPathButton;
  TAdvGlowButton* checkButton;
  TAdvGlowButton* startButton;
  TDBGrid* recordGrid;
  TEdit* oldPathEdit;
  TAdvGlowButton* browseOldPathButton;
  TLabel* newPathLabel;

  // The click handlers; each ignores its sender. A failure raises and ends the handler; the
  // application's failure handling shows it in the error box.

  // "Durchsuchen" beside tableDirectoryEdit: a directory confirmed in `directoryDialog` replaces
  // the text of tableDirectoryEdit.
  void BrowseTableDirectoryClick(QObject* Sender);
  // "Beenden": closes the window, which ends the program.
  void QuitClick(QObject* Sender);
  // "Prüfung": with a non-empty tableDirectoryEdit, points `connection` at that text unchanged,
  // connects and opens `vellamor`. Refused while connected (the connect-path error, nothing
  // changes). A failed open leaves the table closed, releases the connection again, so that a
  // corrected tableDirectoryEdit can be checked, and raises the table's error ("vellamor: " and the
  // engine's text).
  void CheckClick(QObject* Sender);
  // "Durchsuchen" beside newPathEdit.
  void BrowseNewPathClick(QObject* Sender);
  // "Starten": the rewrite run (path_run.h) over the open table with the texts of oldPathEdit
  // and newPathEdit, under the busy cursor; shows "fertig" at the end with the count, the log
  // and the indexes to rebuild. A refused forecast writes nothing and shows its listing. The
  // box of a run that changed records (its "fertig", or the error box of a stop after a change)
  // offers "Rückgängig machen" beside "OK": the undo of that run from its log, as
  // vellamor --rueckgaengig does it (undo.h), under the busy cursor; then the grid shows the
  // records anew and a box says what the undo did ("4 von 4 Änderungen zurückgenommen.").
  void StartClick(QObject* Sender);
  // "Durchsuchen" beside oldPathEdit.
  void BrowseOldPathClick(QObject* Sender);

 private:
  // Shows a run's closing box; true when the user chose "Rückgängig machen", which it offers
  // when `undoable`.
  bool ReportRun(const std::string& text, TMsgDlgType type, bool undoable);
  void UndoRun(const std::string& logFile);

  std::unique_ptr<TableOpener> components_;
};

// The main window, set by the program's start-up.
extern MainWindow* mainWindow;

#endif
