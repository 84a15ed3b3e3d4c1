// jv_select_directory.cpp - the directory dialog component.
#include "jv_select_directory.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "exceptions.h"
#include "select_directory_dialog.h"
#include "select_directory_dialog_listing.h"

namespace {

// Creates `directory` with its missing parents; an existing one is left as it is.
void CreateDirectoryPath(const QString& directory) {
  const std::string cannotCreate = "Verzeichnis kann nicht erstellt werden";
  if (directory.isEmpty()) throw Exception(cannotCreate);
  std::error_code error;
  // With an error code passed in, a failure of the file system comes back in it and is raised
  // below as Exception with the German text.
  std::filesystem::create_directories(FileSystemPath(directory), error);
  if (error) {
    throw Exception(cannotCreate + ": " + directory.toStdString() + " (" + ReasonOf(error) + ")");
  }
}

}  // namespace

TJvSelectDirectory::TJvSelectDirectory(QObject* parent) : QObject(parent) {}

bool TJvSelectDirectory::Execute() {
  // Set before any dialog opens, so a cancelled or failed run does not leave the choice of an
  // earlier one.
  directory_ = initialDir_;
  const QString start = QFileInfo(initialDir_).isDir() ? initialDir_ : QDir::currentPath();
  QWidget* owner = QApplication::activeWindow();
  return classicDialog_ ? ExecuteClassicDialog(owner, start) : ExecuteFolderBrowser(owner, start);
}

bool TJvSelectDirectory::ExecuteClassicDialog(QWidget* owner, const QString& start) {
  SelectDirectoryDialog dialog(start, options_, helpContext_, owner);
  // The dialog's signal is passed on as the component's own, with the context number, while the
  // dialog is still open.
  connect(&dialog, &SelectDirectoryDialog::HelpRequested, this,
          [this] { emit HelpRequested(helpContext_); });
  if (dialog.exec() != QDialog::Accepted) return false;
  const QString chosen = dialog.DirectoryName();
  // A relative name is checked and created against the current directory: with /daten open,
  // "neu/alt" creates /daten/neu/alt, while Directory() gives "neu/alt".
  if (options_.testFlag(TSelectDirOpt::sdPerformCreate) && !QFileInfo(chosen).isDir()) {
    CreateDirectoryPath(chosen);
  }
  // Reached only once the creation has succeeded, as a throw above skips it.
  directory_ = chosen;
  return true;
}

bool TJvSelectDirectory::ExecuteFolderBrowser(QWidget* owner, const QString& start) {
  QFileDialog browser(owner, title_, start);
  browser.setFileMode(QFileDialog::Directory);
  browser.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  // The emptiness test comes first because constFirst needs a list with at least one entry.
  if (browser.exec() != QDialog::Accepted || browser.selectedFiles().isEmpty()) return false;
  directory_ = browser.selectedFiles().constFirst();
  return true;
}
