// unit1.h - the main window TForm1: the controls of its form description (unit1.ui), the
// non-visual components it owns (settings in unit1_components.cpp) and its six click handlers.
#ifndef VELLAMOR_APP_UNIT1_H
#define VELLAMOR_APP_UNIT1_H

#include <QObject>
#include <memory>

#include "form.h"

class TAdvGlowButton;
class TAdsConnection;
class TAdsTable;
class TDataSource;
class TDBGrid;
class TEdit;
class TJvSelectDirectory;
class TLabel;
struct TForm1Components;

class TForm1 : public TForm {
  Q_OBJECT

 public:
  // Builds the window from its form description, invisible, with the connection unconnected and
  // the table closed; binds each button's click to its handler.
  explicit TForm1(QWidget* parent = nullptr);
  // Detaches the grid first, then closes the table and releases the connection.
  ~TForm1() override;

  // The window's components, owned by it, in the order of its declaration.
  TAdvGlowButton* AdvGlowButton5;
  TAdsConnection* vella;
  TJvSelectDirectory* pfad;
  TAdsTable* vellamor;
  TDataSource* dsmor;
  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;
  TLabel* Label4;
  TEdit* Edit1;
  TAdvGlowButton* AdvGlowButton1;
  TEdit* eneuerpfad;
  TAdvGlowButton* AdvGlowButton2;
  TAdvGlowButton* AdvGlowButton3;
  TAdvGlowButton* prok;
  TDBGrid* DBGrid1;
  TEdit* ealterpfad;
  TAdvGlowButton* AdvGlowButton4;
  TLabel* Label5;

  // The click handlers; each ignores its sender. A failure raises and ends the handler; the
  // application's failure handling shows it in the error box.

  // "Durchsuchen" beside Edit1: a directory confirmed in `pfad` replaces the text of Edit1.
  void AdvGlowButton1Click(QObject* Sender);
  // "Beenden": closes the window, which ends the program.
  void AdvGlowButton5Click(QObject* Sender);
  // "Prüfung": with a non-empty Edit1, points `vella` at that text unchanged, connects and opens
  // `vellamor`. Refused while connected (the connect-path error, nothing changes). A failed open
  // leaves the table closed, releases the connection again, so that a corrected Edit1 can be
  // checked, and raises the table's error ("vellamor: " and the engine's text).
  void AdvGlowButton3Click(QObject* Sender);
  // "Durchsuchen" beside eneuerpfad.
  void AdvGlowButton2Click(QObject* Sender);
  // "Starten": the rewrite run (path_run.h) over the open table with the texts of ealterpfad
  // and eneuerpfad, under the busy cursor; shows "fertig" at the end with the count, the log
  // and the indexes to rebuild. A refused forecast writes nothing and shows its listing.
  void prokClick(QObject* Sender);
  // "Durchsuchen" beside ealterpfad.
  void AdvGlowButton4Click(QObject* Sender);

 private:
  std::unique_ptr<TForm1Components> components_;
};

// The main window, set by the program's start-up.
extern TForm1* Form1;

#endif
