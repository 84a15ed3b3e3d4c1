// select_directory_dialog.cpp - the classic directory dialog.
#include "select_directory_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "application.h"
#include "exceptions.h"
#include "message_box.h"
#include "select_directory_dialog_listing.h"

namespace {

// Lets the user pick a directory by walking a tree, switching drives or typing a name. The
// constructor loads the drives, builds the controls and opens the start directory; double-clicks
// and drive choices then take the same route through OpenDirectory. It reads the listing, changes
// the process's current directory and only then redraws through ShowDirectory, so a failure at
// either earlier step leaves the controls' contents alone. OK checks the name field through
// MayTake, which relies on the current directory that the last successful opening set.
constexpr int kPathRole = Qt::UserRole;

// A root already ends in a slash: "/" and "home" give "/home", where a second slash would give
// "//home".
QString ChildPath(const QString& directory, const QString& name) {
  return directory.endsWith('/') ? directory + name : directory + '/' + name;
}

QLabel* LabelFor(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

SelectDirectoryDialog::SelectDirectoryDialog(const QString& startDirectory, TSelectDirOpts options,
                                             int helpContext, QWidget* parent)
    : QDialog(parent), options_(options) {
  // Has to come before BuildControls, which fills the drive list from driveTexts_. Both lists keep
  // the same order, so an index in the drive list also finds the path in drives_.
  for (const Drive& drive : Drives()) {
    drives_ << drive.path;
    driveTexts_ << drive.text;
  }
  BuildControls(helpContext);
  nameEdit_->setText(startDirectory);
  OpenDirectory(startDirectory);
  directoryList_->setFocus();
}

void SelectDirectoryDialog::BuildControls(int helpContext) {
  setWindowTitle(QStringLiteral("Verzeichnis auswählen"));

  // Created in tab order.
  nameEdit_ = new QLineEdit(this);
  // Read-only stops typing but not setText, so the name still follows the directory list and the
  // drive list.
  nameEdit_->setReadOnly(!options_.testFlag(TSelectDirOpt::sdAllowCreate));
  directoryList_ = new QTreeWidget(this);
  directoryList_->setHeaderHidden(true);
  directoryList_->setRootIsDecorated(false);
  // The user can't collapse the chain, and a double-click opens a directory without also folding
  // its item.
  directoryList_->setItemsExpandable(false);
  directoryList_->setMinimumSize(200, 160);
  fileList_ = new QListWidget(this);
  fileList_->setMinimumSize(160, 160);
  driveList_ = new QComboBox(this);
  driveList_->addItems(driveTexts_);
  okButton_ = new QPushButton(QStringLiteral("OK"), this);
  okButton_->setDefault(true);
  cancelButton_ = new QPushButton(QStringLiteral("Abbrechen"), this);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);
  if (helpContext != 0) {
    helpButton_ = new QPushButton(QStringLiteral("&Hilfe"), this);
    buttons->addWidget(helpButton_);
    connect(helpButton_, &QPushButton::clicked, this, &SelectDirectoryDialog::HelpRequested);
  }
  buttons->addStretch();

  // For orientation only: the files are shown, never chosen.
  QLabel* fileLabel = LabelFor(QStringLiteral("&Dateien: (*.*)"), fileList_, this);
  fileLabel->setEnabled(false);
  fileList_->setEnabled(false);

  auto* grid = new QGridLayout(this);
  grid->setSizeConstraint(QLayout::SetFixedSize);
  grid->addWidget(LabelFor(QStringLiteral("Verzeichnis&name:"), nameEdit_, this), 0, 0, 1, 2);
  grid->addWidget(nameEdit_, 1, 0, 1, 2);
  grid->addWidget(LabelFor(QStringLiteral("&Verzeichnisse:"), directoryList_, this), 2, 0);
  grid->addWidget(fileLabel, 2, 1);
  grid->addWidget(directoryList_, 3, 0);
  grid->addWidget(fileList_, 3, 1);
  grid->addWidget(LabelFor(QStringLiteral("&Laufwerke:"), driveList_, this), 4, 0);
  grid->addWidget(driveList_, 5, 0);
  grid->addLayout(buttons, 1, 2, 5, 1);

  connect(okButton_, &QPushButton::clicked, this, &SelectDirectoryDialog::accept);
  connect(cancelButton_, &QPushButton::clicked, this, &SelectDirectoryDialog::reject);
  connect(directoryList_, &QTreeWidget::itemDoubleClicked, this,
          &SelectDirectoryDialog::OpenListedDirectory);
  // The signal activated comes only from a choice by the user. SelectDriveOf sets the index from
  // code, so it does not open a directory again.
  connect(driveList_, &QComboBox::activated, this, &SelectDirectoryDialog::OpenDrive);
}

bool SelectDirectoryDialog::OpenDirectory(const QString& directory) {
  try {
    // Read first, so that a directory that cannot be listed does not become the current one.
    const DirectoryContents contents = ReadDirectoryContents(directory);
    // A directory that can be listed may still refuse to be entered; this throws before
    // ShowDirectory has touched a control.
    EnterDirectory(directory);
    // As the system reports the current directory: absolute, links resolved, no final
    // separator but at a root.
    ShowDirectory(QDir::currentPath(), contents.subdirectories, contents.files);
    return true;
  } catch (const Exception& error) {
    MessageDlg(this, TApplication::Title(), QString::fromStdString(error.Message()),
               TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
    return false;
  }
}

// Expects an absolute path with forward slashes, which DirectoryChain splits. For "/home/music"
// holding "jazz" the tree reads "/", "home", "music", "jazz", each one level deeper, with "music"
// current.
void SelectDirectoryDialog::ShowDirectory(const QString& directory,
                                          const QStringList& subdirectories,
                                          const QStringList& files) {
  openDirectory_ = directory;
  directoryList_->clear();
  // The chain from the root down, each one level deeper, then the subdirectories below it.
  QTreeWidgetItem* open = nullptr;
  for (const QString& path : DirectoryChain(directory)) {
    const bool root = open == nullptr;
    open = root ? new QTreeWidgetItem(directoryList_) : new QTreeWidgetItem(open);
    // The file name of a root such as "/" is empty, so the root shows its whole path instead.
    open->setText(0, root ? QDir::toNativeSeparators(path) : QFileInfo(path).fileName());
    open->setData(0, kPathRole, path);
    open->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
  }
  for (const QString& name : subdirectories) {
    // The chain holds at least the root, so there is an open item to hang these under.
    auto* item = new QTreeWidgetItem(open, QStringList{name});
    item->setData(0, kPathRole, ChildPath(directory, name));
    item->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
  }
  // Has to follow the last insertion: items left folded could not be unfolded by the user.
  directoryList_->expandAll();
  directoryList_->setCurrentItem(open);

  fileList_->clear();
  fileList_->addItems(files);
  SelectDriveOf(directory);
  // In the system's spelling ("C:\Daten\Größe" on Windows), as the owner's program stores paths.
  nameEdit_->setText(QDir::toNativeSeparators(directory));
  nameEdit_->selectAll();
}

// Where DriveOf finds no drive it returns an empty string on Windows; the index is then -1 and the
// drive list shows no choice.
void SelectDirectoryDialog::SelectDriveOf(const QString& directory) {
  driveList_->setCurrentIndex(static_cast<int>(drives_.indexOf(DriveOf(directory, drives_))));
}

void SelectDirectoryDialog::OpenDrive(int index) {
  // The drive list already shows the new choice when this runs, so a failed opening has to set it
  // back to the drive of the directory still open.
  if (!OpenDirectory(drives_.value(index))) SelectDriveOf(openDirectory_);
}

void SelectDirectoryDialog::OpenListedDirectory(QTreeWidgetItem* item) {
  // Opening clears the tree and deletes this item, so its path is taken out first and the item
  // must not be used afterwards.
  OpenDirectory(item->data(0, kPathRole).toString());
}

QString SelectDirectoryDialog::DirectoryName() const { return nameEdit_->text(); }

// Creates nothing itself: true only lets the dialog close, and a missing directory is still
// missing then. An existing directory passes whatever the options are.
bool SelectDirectoryDialog::MayTake(const QString& name) {
  // A relative name is tested against the open directory, which is the current one.
  if (QFileInfo(name).isDir()) return true;
  if (!options_.testFlag(TSelectDirOpt::sdAllowCreate)) return false;
  if (!options_.testFlag(TSelectDirOpt::sdPrompt)) return true;
  // Closing the question without an answer gives mrNone, which counts as a no.
  return MessageDlg(this, QStringLiteral("Bestätigen"),
                    QStringLiteral("Das angegebene Verzeichnis ist nicht vorhanden. "
                                   "Soll es erstellt werden?"),
                    TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                    TMsgDlgBtn::mbYes) == TModalResult::mrYes;
}

void SelectDirectoryDialog::accept() {
  if (MayTake(DirectoryName())) QDialog::accept();
}

void SelectDirectoryDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for instance on restoring a minimised
  // window; centring again would undo a move by the user.
  if (event->spontaneous()) return;
  // The frame includes the title bar, and the available area leaves out task bars. A 600 by 400
  // frame in a 1920 by 1040 area at the origin lands at (660, 320).
  QRect frame = frameGeometry();
  frame.moveCenter(screen()->availableGeometry().center());
  move(frame.topLeft());
}
