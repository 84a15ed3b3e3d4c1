// select_directory_dialog.h - the classic directory dialog behind TJvSelectDirectory: a name
// field, the directory list, the drive list and a greyed file list, with OK and Abbrechen.
#ifndef VELLAMOR_WIDGETS_SELECT_DIRECTORY_DIALOG_H
#define VELLAMOR_WIDGETS_SELECT_DIRECTORY_DIALOG_H

#include <QDialog>
#include <QString>
#include <QStringList>

#include "jv_select_directory.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class SelectDirectoryDialog : public QDialog {
  Q_OBJECT

 public:
  // Captioned "Verzeichnis auswählen", fixed in size, with the focus in the directory list.
  // Opens `startDirectory` at once (see OpenDirectory); when that fails the error box has been
  // shown and the name field holds `startDirectory` over empty lists. With `helpContext` non-zero
  // a "&Hilfe" button emits HelpRequested. `options` decide what OK does with a missing directory
  // (see TSelectDirOpt). Call exec() to show it modally, centred on the screen.
  SelectDirectoryDialog(const QString& startDirectory, TSelectDirOpts options, int helpContext,
                        QWidget* parent = nullptr);

  // Makes `directory` the open one: reads it, makes it the process's current directory, sets the
  // name field to the current directory's absolute path in the system's spelling ("C:\Daten" on
  // Windows), all of it selected, and refills the lists. (Qt drops the selection of an unfocused
  // field when its window is activated; reaching the field by Tab or its mnemonic selects it all
  // again.) On failure shows the error box (mtError, captioned with the application's title) and
  // changes nothing; returns whether it succeeded. A double-click in the directory list and the
  // choice of a drive (whose directory is its mount point, on Windows its root) come here.
  bool OpenDirectory(const QString& directory);

  // The name field's text as it stands: what OK confirms.
  QString DirectoryName() const;

  // OK: closes when the name field names an existing directory. A missing one is taken only with
  // sdAllowCreate, and with sdPrompt only after Ja to the creation question; otherwise the dialog
  // stays open as it was.
  void accept() override;

  QLineEdit* NameEdit() const { return nameEdit_; }
  // The root (on Windows the drive's, "C:\"), the chain down to the open directory (each one
  // level deeper, the open one current) and the open one's subdirectories below it; every item
  // holds its directory's absolute path as Qt spells it ("C:/Daten") as Qt::UserRole data.
  QTreeWidget* DirectoryList() const { return directoryList_; }
  QComboBox* DriveList() const { return driveList_; }
  QListWidget* FileList() const { return fileList_; }
  QPushButton* OkButton() const { return okButton_; }
  QPushButton* CancelButton() const { return cancelButton_; }
  // Null when there is no help button.
  QPushButton* HelpButton() const { return helpButton_; }

 signals:
  void HelpRequested();

 protected:
  // Centres the dialog on its screen.
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls(int helpContext);
  void ShowDirectory(const QString& directory, const QStringList& subdirectories,
                     const QStringList& files);
  void SelectDriveOf(const QString& directory);
  void OpenDrive(int index);
  void OpenListedDirectory(QTreeWidgetItem* item);
  bool MayTake(const QString& name);

  TSelectDirOpts options_;
  QStringList drives_;      // the drives' paths (select_directory_dialog_listing.h)
  QStringList driveTexts_;  // as the drive list shows them
  QString openDirectory_;
  QLineEdit* nameEdit_ = nullptr;
  QTreeWidget* directoryList_ = nullptr;
  QComboBox* driveList_ = nullptr;
  QListWidget* fileList_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QPushButton* helpButton_ = nullptr;
};

#endif
