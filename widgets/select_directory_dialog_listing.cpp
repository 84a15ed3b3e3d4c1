// select_directory_dialog_listing.cpp - the directory dialog's lists, read from the file system.
#include "select_directory_dialog_listing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "exceptions.h"
#include "system_reason_text.h"

namespace {

// Reads directories and drives from the file system and works out which root, parent chain and
// drive a path belongs to. Paths travel as Qt strings with forward slashes and are converted only
// where the standard library needs them. ReadDirectoryContents and EnterDirectory report failure
// by throwing an Exception whose text includes the system's reason. Sorting ignores case and lets
// the exact spelling break ties, while path comparison follows the platform's case rule in
// kNameCase.
bool NameLess(const QString& left, const QString& right) {
  const int folded = QString::compare(left, right, Qt::CaseInsensitive);
  return folded != 0 ? folded < 0 : left < right;
}

#ifdef _WIN32
constexpr Qt::CaseSensitivity kNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kNameCase = Qt::CaseSensitive;
#endif

[[noreturn]] void ThrowCannotOpen(const QString& directory, const std::error_code& error) {
  throw Exception("Verzeichnis kann nicht geöffnet werden: " +
                  QDir::toNativeSeparators(directory).toStdString() + " (" + ReasonOf(error) + ")");
}

QString NameOf(const std::filesystem::path& path) {
#ifdef _WIN32
  return QString::fromStdWString(path.filename().native());
#else
  return QFile::decodeName(path.filename().c_str());
#endif
}

void SortByName(QStringList& names) { std::sort(names.begin(), names.end(), NameLess); }

// The added slash keeps "/media" from claiming "/mediathek"; the root "/" already has one.
bool IsOrIsUnder(const QString& path, const QString& folder) {
  if (path.compare(folder, kNameCase) == 0) return true;
  const QString parent = folder.endsWith('/') ? folder : folder + '/';
  return path.startsWith(parent, kNameCase);
}

// Where removable and hand-mounted volumes appear; the rest are the system's own mounts.
bool IsVolumeMountPoint(const QString& mountPoint) {
  for (const char* folder : {"/media", "/mnt", "/run/media"}) {
    if (IsOrIsUnder(mountPoint, QString::fromLatin1(folder))) return true;
  }
  return false;
}

}  // namespace

// Expects an absolute path. On Windows "C:/Daten" gives "C:/", and the network path
// "//server/share/music" gives "//server/share", with no final slash.
QString RootOf(const QString& directory) {
#ifdef _WIN32
  if (directory.startsWith(QStringLiteral("//"))) {
    const QStringList names = directory.mid(2).split('/');
    return "//" + names.mid(0, 2).join('/');
  }
  return directory.left(2) + '/';
#else
  (void)directory;
  return QStringLiteral("/");
#endif
}

// "/home/music" gives "/", "/home", "/home/music". Skipping empty parts leaves a bare root as the
// only entry, and a network root without a final slash gets one before the first name.
QStringList DirectoryChain(const QString& directory) {
  const QString root = RootOf(directory);
  QStringList chain{root};
  QString path = root;
  for (const QString& name : directory.mid(root.size()).split('/', Qt::SkipEmptyParts)) {
    path += (path.endsWith('/') ? "" : "/") + name;
    chain << path;
  }
  return chain;
}

std::string ReasonOf(const std::error_code& error) {
  // On Windows the library gives the system's own error codes, which map onto errno where
  // there is one.
  const std::error_condition condition = error.default_error_condition();
  // A code with no errno counterpart is reported as EIO, since its raw number would mean something
  // else as an errno.
  return SystemReasonText(condition.category() == std::generic_category() ? condition.value()
                                                                          : EIO);
}

// The counterpart of NameOf: both use wide strings on Windows and Qt's file name encoding
// elsewhere, so a listed name leads back to its file.
std::filesystem::path FileSystemPath(const QString& path) {
#ifdef _WIN32
  return path.toStdWString();
#else
  return QFile::encodeName(path).toStdString();
#endif
}

DirectoryContents ReadDirectoryContents(const QString& directory) {
  namespace fs = std::filesystem;
  std::error_code error;
  DirectoryContents contents;
  // With an error code the iterator does not throw, so the code is tested before each entry is
  // used and again after the loop. A read that fails halfway therefore throws instead of returning
  // a partial list.
  for (fs::directory_iterator entry(FileSystemPath(directory), error), end; !error && entry != end;
       entry.increment(error)) {
    const QString name = NameOf(entry->path());
    // Leaves out dot files on Windows too.
    if (name.startsWith('.')) continue;
    // The test follows links, so a link to a directory counts as a subdirectory. Its own error
    // code keeps one bad entry from ending the loop.
    std::error_code typeError;  // a dangling link is listed as a file
    (entry->is_directory(typeError) ? contents.subdirectories : contents.files) << name;
  }
  if (error) ThrowCannotOpen(directory, error);
  SortByName(contents.subdirectories);
  SortByName(contents.files);
  return contents;
}

// Affects the whole process: relative paths used anywhere resolve against the new directory from
// here on.
void EnterDirectory(const QString& directory) {
  std::error_code error;
  std::filesystem::current_path(FileSystemPath(directory), error);
  if (error) ThrowCannotOpen(directory, error);
}

// "/", "/boot" and "/mnt/usb" give "/" and "/mnt/usb". The root is put first by hand and does not
// pass the filter, so it appears once.
QStringList DrivesAmong(const QStringList& mountPoints) {
  QStringList volumes;
  for (const QString& mountPoint : mountPoints) {
    if (IsVolumeMountPoint(mountPoint)) volumes << mountPoint;
  }
  SortByName(volumes);
  volumes.removeDuplicates();
  return QStringList{QStringLiteral("/")} + volumes;
}

QList<Drive> Drives() {
  QList<Drive> drives;
#ifdef _WIN32
  for (const QFileInfo& drive : QDir::drives()) {
    const QString path = drive.absoluteFilePath();
    const QString label = QStorageInfo(path).name();
    const QString letter = path.left(2);
    // "C:/" with the label "Musik" reads "C: [Musik]"; without a label it reads "C:".
    drives << Drive{path, label.isEmpty() ? letter : letter + " [" + label + "]"};
  }
#else
  QStringList mountPoints;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (volume.isValid() && volume.isReady()) mountPoints << volume.rootPath();
  }
  for (const QString& path : DrivesAmong(mountPoints)) drives << Drive{path, path};
#endif
  return drives;
}

// The longest matching path wins: "/media/usb/music" lies under both "/" and "/media/usb" and gets
// the latter, whatever the order of the drives.
QString DriveOf(const QString& directory, const QStringList& drives) {
#ifdef _WIN32
  QString holder;
#else
  QString holder = QStringLiteral("/");
#endif
  for (const QString& drive : drives) {
    if (drive.size() > holder.size() && IsOrIsUnder(directory, drive)) holder = drive;
  }
  return holder;
}
