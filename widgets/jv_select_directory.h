// jv_select_directory.h - the directory dialog component: a non-visual object whose Execute shows
// a modal dialog in which the user picks (or names, and has created) a directory.
#ifndef VELLAMOR_WIDGETS_JV_SELECT_DIRECTORY_H
#define VELLAMOR_WIDGETS_JV_SELECT_DIRECTORY_H

#include <QFlags>
#include <QObject>
#include <QString>

// What the classic dialog does with a name that names no existing directory:
//   sdAllowCreate    the user may type into the name field, and a missing directory may be chosen
//                    (without it the name field is read-only and only existing ones are taken);
//   sdPrompt         a missing directory is taken only after the user answers Ja to
//                    "Das angegebene Verzeichnis ist nicht vorhanden. Soll es erstellt werden?";
//   sdPerformCreate  Execute creates the chosen missing directory with its missing parents.
enum class TSelectDirOpt { sdAllowCreate = 0x1, sdPerformCreate = 0x2, sdPrompt = 0x4 };
Q_DECLARE_FLAGS(TSelectDirOpts, TSelectDirOpt)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSelectDirOpts)

class TJvSelectDirectory : public QObject {
  Q_OBJECT

 public:
  // Defaults: the classic dialog, all three options, no initial directory, no title, no help.
  explicit TJvSelectDirectory(QObject* parent = nullptr);

  // True: the classic dialog (name field, directory, drive and file lists; it shows its own
  // caption "Verzeichnis auswählen"). False: Qt's own directory browser, captioned Title, which
  // takes existing directories only and ignores Options.
  void SetClassicDialog(bool classic) { classicDialog_ = classic; }

  void SetOptions(TSelectDirOpts options) { options_ = options; }

  // Where an opening starts: empty (or no directory) means the process's current directory.
  void SetInitialDir(const QString& directory) { initialDir_ = directory; }

  void SetTitle(const QString& title) { title_ = title; }

  // Non-zero: the classic dialog shows a "&Hilfe" button that emits HelpRequested(context).
  void SetHelpContext(int context) { helpContext_ = context; }

  // Set to the initial directory at the start of every Execute; after a true result, the chosen
  // directory.
  QString Directory() const { return directory_; }

  // Shows the dialog modally over the active window and returns when it has closed: true when the
  // user confirmed a directory, false when cancelled. Each opening builds the dialog anew.
  //
  // The classic dialog starts on the start directory, and every directory opened in it (the
  // start one included) becomes the process's current directory, which is not restored
  // afterwards, confirmed or not. Directory() is then exactly the text of the name field: the
  // open directory's absolute path in the system's spelling ("/" at the root, no final "/"
  // elsewhere; on Windows "C:\" at a drive's root, "C:\Daten\Größe" elsewhere) when the user
  // only moved about, or the typed text unchanged (relative names are relative to the open
  // directory, which is the current one).
  //
  // Throws Exception when the chosen directory has to be created (sdPerformCreate) and cannot be:
  // "Verzeichnis kann nicht erstellt werden" for an empty name, else the same text followed by the
  // name and the system's reason. Directory() then keeps the initial directory.
  bool Execute();

 signals:
  void HelpRequested(int helpContext);

 private:
  bool ExecuteClassicDialog(QWidget* owner, const QString& start);
  bool ExecuteFolderBrowser(QWidget* owner, const QString& start);

  bool classicDialog_ = true;
  TSelectDirOpts options_ = {TSelectDirOpt::sdAllowCreate, TSelectDirOpt::sdPerformCreate,
                             TSelectDirOpt::sdPrompt};
  QString initialDir_;
  QString title_;
  int helpContext_ = 0;
  QString directory_;
};

#endif
