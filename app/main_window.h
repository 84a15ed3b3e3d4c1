// main_window.h - the main window MainWindow: the controls of its form description
// (main_window.ui), the non-visual components it owns (table_opener.h) and its click handlers.
#ifndef VELLAMOR_APP_MAIN_WINDOW_H
#define VELLAMOR_APP_MAIN_WINDOW_H

#include <QObject>
#include <string>

#include "form.h"
#include "jv_select_directory.h"
#include "message_box.h"
#include "table_opener.h"

class TAdvGlowButton;
class TDBGrid;
class TEdit;

class MainWindow : public TForm {
  Q_OBJECT

 public:
  // Builds the window from its form description, invisible, with the connection unconnected and
  // the table closed; binds each button's click to its handler.
  explicit MainWindow(QWidget* parent = nullptr);
  // Detaches the grid first; then the components close the table and release the connection.
  ~MainWindow() override;

 private:
  // The click handlers. A failure raises and ends the handler; the binding hands it to the
  // application's failure handling, which shows it in the error box.

  // "Durchsuchen" beside one of the three edit boxes: a directory confirmed in the directory
  // dialog replaces the box's text.
  void BrowseInto(TEdit& edit);
  // "Prüfung": with a non-empty tableDirectoryEdit_, points the connection at that text
  // unchanged, connects and opens the table (TableOpener::OpenTable). Refused while connected
  // (the connect-path error, nothing changes).
  void CheckClick();
  // "Starten": the rewrite run (path_run.h) over the open table with the texts of oldPathEdit_
  // and newPathEdit_, under the busy cursor; shows "fertig" at the end with the count, the log
  // and the indexes. A refused forecast writes nothing and shows its listing. The box of a run
  // that changed records (its "fertig", or the error box of a stop after a change) offers
  // "Rückgängig machen" beside "OK": the undo of that run from its log, as
  // vellamor --rueckgaengig does it (undo.h), under the busy cursor; then the grid shows the
  // records anew and a box says what the undo did ("4 von 4 Änderungen zurückgenommen.").
  void StartClick();
  // Shows a run's closing box; true when the user chose "Rückgängig machen", which it offers
  // when `undoable`.
  bool ReportRun(const std::string& text, TMsgDlgType type, bool undoable);
  void UndoRun(const std::string& logFile);

  // The connection, the table and its data source, with their settings.
  TableOpener components_;
  // The one directory dialog of the three "Durchsuchen" buttons, with its defaults.
  TJvSelectDirectory directoryDialog_;
  // The controls that the handlers use, made by main_window.ui as children of the window (which
  // deletes them). In the form description they keep their old names (Edit1, ealterpfad,
  // eneuerpfad, DBGrid1, ...), by which tests find them; the constructor says which is which.
  TEdit* tableDirectoryEdit_;
  TEdit* oldPathEdit_;
  TEdit* newPathEdit_;
  TDBGrid* recordGrid_;
};

#endif
