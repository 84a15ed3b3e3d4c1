// select_directory_dialog_listing.h - the file-system side of the directory dialog: the chain of
// directories down to the open one, a directory's subdirectories and files, entering a directory,
// and the drives.
#ifndef VELLAMOR_WIDGETS_SELECT_DIRECTORY_DIALOG_LISTING_H
#define VELLAMOR_WIDGETS_SELECT_DIRECTORY_DIALOG_LISTING_H

#include <QString>
#include <QStringList>

// The directories from the root down to `directory`, an absolute path with "/" separators:
// "/a/b" -> {"/", "/a", "/a/b"}; "/" -> {"/"}.
QStringList DirectoryChain(const QString& directory);

// The entries of one directory by name, hidden ones (".name") left out, each list in name order
// (letter case ignored, ties by code order). Symbolic links count as what they point to.
struct DirectoryContents {
  QStringList subdirectories;
  QStringList files;
};

// Reads `directory`. Throws Exception("Verzeichnis kann nicht geöffnet werden: <directory>
// (<system reason>)") when it cannot be read.
DirectoryContents ReadDirectoryContents(const QString& directory);

// Makes `directory` the process's current directory. Throws Exception as ReadDirectoryContents
// does when it cannot.
void EnterDirectory(const QString& directory);

// The drives a user picks from among `mountPoints`: "/" first, then those at or under /media,
// /mnt and /run/media, in name order, each once.
QStringList DrivesAmong(const QStringList& mountPoints);

// The drives of the mounted, ready volumes.
QStringList Drives();

// The drive in `drives` that holds `directory` (an absolute path): the longest one that is
// `directory` or one of its parents; "/" when none is.
QString DriveOf(const QString& directory, const QStringList& drives);

#endif
