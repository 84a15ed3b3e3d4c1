// select_directory_dialog_listing.h - the file-system side of the directory dialog: the chain of
// directories down to the open one, a directory's subdirectories and files, entering a directory,
// and the drives. Paths are as Qt spells them ("/" between names: "/home/anna", "C:/Daten"); the
// dialog shows them in the system's spelling (QDir::toNativeSeparators).
#ifndef VELLAMOR_WIDGETS_SELECT_DIRECTORY_DIALOG_LISTING_H
#define VELLAMOR_WIDGETS_SELECT_DIRECTORY_DIALOG_LISTING_H

#include <QList>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <system_error>

// The root that an absolute path begins with: "/" on Linux; on Windows its drive ("C:/") or its
// share ("//server/share").
QString RootOf(const QString& directory);

// The directories from the root of `directory` (an absolute path) down to it: "/a/b" -> {"/",
// "/a", "/a/b"}; "/" -> {"/"}; on Windows "C:/a" -> {"C:/", "C:/a"}.
QStringList DirectoryChain(const QString& directory);

// The entries of one directory by name, hidden ones (".name") left out, each list in name order
// (letter case ignored, ties by code order). Symbolic links count as what they point to.
struct DirectoryContents {
  QStringList subdirectories;
  QStringList files;
};

// Reads `directory`. Throws Exception("Verzeichnis kann nicht geöffnet werden: <directory in the
// system's spelling> (<system reason>)") when it cannot be read.
DirectoryContents ReadDirectoryContents(const QString& directory);

// Makes `directory` the process's current directory. Throws Exception as ReadDirectoryContents
// does when it cannot.
void EnterDirectory(const QString& directory);

// A path as the system's calls take it: bytes on Linux (QFile's encoding, which keeps any byte),
// UTF-16 on Windows (never the ANSI code page).
std::filesystem::path FileSystemPath(const QString& path);

// The system's reason for a failure of the C++ library's file-system calls, in German with its
// number (SystemReasonText).
std::string ReasonOf(const std::error_code& error);

// A drive of the drive list: its root, and what the list shows for it.
struct Drive {
  QString path;  // "/", "/media/usb"; on Windows "C:/"
  QString text;  // the path on Linux; on Windows "C:", with the volume's label in brackets
};

// The drives a user picks from among Linux's `mountPoints`: "/" first, then those at or under
// /media, /mnt and /run/media, in name order, each once.
QStringList DrivesAmong(const QStringList& mountPoints);

// The drives of the mounted, ready volumes: on Linux DrivesAmong them; on Windows the system's
// drives (QDir::drives()), in the order of their letters.
QList<Drive> Drives();

// The drive among `drives` (their paths) that holds `directory` (an absolute path): the longest
// one that is `directory` or one of its parents (on Windows without regard to letter case); on
// Linux "/" when none is, on Windows "" (a share).
QString DriveOf(const QString& directory, const QStringList& drives);

#endif
