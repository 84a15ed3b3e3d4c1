// select_directory_dialog_listing.cpp - the directory dialog's lists, read from the file system.
#include "select_directory_dialog_listing.h"

#include <QFile>
#include <QStorageInfo>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "exceptions.h"
#include "system_reason_text.h"

namespace {

bool NameLess(const QString& left, const QString& right) {
  const int folded = QString::compare(left, right, Qt::CaseInsensitive);
  return folded != 0 ? folded < 0 : left < right;
}

[[noreturn]] void ThrowCannotOpen(const QString& directory, const std::error_code& error) {
  throw Exception("Verzeichnis kann nicht geöffnet werden: " + directory.toStdString() + " (" +
                  SystemReasonText(error.value()) + ")");
}

// Names as the system spells them: bytes on Linux (QFile's encoding, which keeps any byte), UTF-16
// on Windows.
std::filesystem::path FileSystemPath(const QString& path) {
#ifdef _WIN32
  return path.toStdWString();
#else
  return QFile::encodeName(path).toStdString();
#endif
}

QString NameOf(const std::filesystem::path& path) {
#ifdef _WIN32
  return QString::fromStdWString(path.filename().native());
#else
  return QFile::decodeName(path.filename().c_str());
#endif
}

void SortByName(QStringList& names) { std::sort(names.begin(), names.end(), NameLess); }

bool IsOrIsUnder(const QString& path, const QString& folder) {
  return path == folder || path.startsWith(folder + '/');
}

// Where removable and hand-mounted volumes appear; the rest are the system's own mounts.
bool IsVolumeMountPoint(const QString& mountPoint) {
  for (const char* folder : {"/media", "/mnt", "/run/media"}) {
    if (IsOrIsUnder(mountPoint, QString::fromLatin1(folder))) return true;
  }
  return false;
}

}  // namespace

QStringList DirectoryChain(const QString& directory) {
  QStringList chain{QStringLiteral("/")};
  QString path;
  for (const QString& name : directory.split('/', Qt::SkipEmptyParts)) {
    path += '/' + name;
    chain << path;
  }
  return chain;
}

DirectoryContents ReadDirectoryContents(const QString& directory) {
  namespace fs = std::filesystem;
  std::error_code error;
  DirectoryContents contents;
  for (fs::directory_iterator entry(FileSystemPath(directory), error), end; !error && entry != end;
       entry.increment(error)) {
    const QString name = NameOf(entry->path());
    if (name.startsWith('.')) continue;
    std::error_code typeError;  // a dangling link is listed as a file
    (entry->is_directory(typeError) ? contents.subdirectories : contents.files) << name;
  }
  if (error) ThrowCannotOpen(directory, error);
  SortByName(contents.subdirectories);
  SortByName(contents.files);
  return contents;
}

void EnterDirectory(const QString& directory) {
  std::error_code error;
  std::filesystem::current_path(FileSystemPath(directory), error);
  if (error) ThrowCannotOpen(directory, error);
}

QStringList DrivesAmong(const QStringList& mountPoints) {
  QStringList volumes;
  for (const QString& mountPoint : mountPoints) {
    if (IsVolumeMountPoint(mountPoint)) volumes << mountPoint;
  }
  SortByName(volumes);
  volumes.removeDuplicates();
  return QStringList{QStringLiteral("/")} + volumes;
}

QStringList Drives() {
  QStringList mountPoints;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (volume.isValid() && volume.isReady()) mountPoints << volume.rootPath();
  }
  return DrivesAmong(mountPoints);
}

QString DriveOf(const QString& directory, const QStringList& drives) {
  QString holder = QStringLiteral("/");
  for (const QString& drive : drives) {
    if (drive.size() > holder.size() && IsOrIsUnder(directory, drive)) holder = drive;
  }
  return holder;
}
