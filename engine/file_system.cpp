/*
 * Words the failures of file operations and creates missing folder chains, using only the
 * FileSystem interface. The failure functions translate an errno into an API code and a German
 * sentence. They keep the errno where the system's reason adds something, and leave it 0 where the
 * sentence already says everything.
 */
#include "file_system.h"

#include <cerrno>

#include "path_names.h"

namespace ace {

Error OpenFailure(const std::string& path, Access access, Share share, int sysErrno) {
  switch (sysErrno) {
    case ENOENT:
      return MakeError(AE_FILE_NOT_FOUND, Format("Die Tabellendatei %s wurde nicht gefunden", path),
                       path);
    case EACCES:
    case EPERM:
    case EROFS:
      return MakeError(AE_CANNOT_OPEN,
                       Format(access == Access::kReadWrite
                                  ? "Keine Lese- und Schreibrechte für die Tabellendatei %s"
                                  : "Keine Leserechte für die Tabellendatei %s",
                              path),
                       path, sysErrno);
    // The share lock is held elsewhere. The wording follows what this open asked for: an exclusive
    // open may have met any other open, a shared one only an exclusive holder. No errno is passed
    // on, so Render adds no system reason.
    case EWOULDBLOCK:
      return MakeError(
          AE_CANNOT_OPEN,
          Format(share == Share::kExclusive ? "Die Tabelle %s ist anderswo geöffnet und kann nicht "
                                              "exklusiv geöffnet werden"
                                            : "Die Tabelle %s ist anderswo exklusiv geöffnet",
                 path),
          path);
    default:
      return MakeError(AE_CANNOT_OPEN,
                       Format("Die Tabellendatei %s kann nicht geöffnet werden", path), path,
                       sysErrno);
  }
}

Error ReadFailure(const std::string& path, int sysErrno) {
  return SystemError("Lesen aus %s", path, sysErrno);
}

Error WriteFailure(const std::string& path, int sysErrno) {
  return SystemError("Schreiben in %s", path, sysErrno);
}

Error SyncFailure(const std::string& path, int sysErrno) {
  return SystemError("Sichern von %s auf den Datenträger", path, sysErrno);
}

Error CreateFailure(const std::string& path, int sysErrno) {
  return SystemError("Anlegen von %s", path, sysErrno);
}

Error AccessFailure(const std::string& path, int sysErrno) {
  return SystemError("Zugriff auf %s", path, sysErrno);
}

Error FileReplaced(const std::string& path) {
  return MakeError(AE_TABLE_CHANGED,
                   Format("Die Tabellendatei %s wurde seit dem Öffnen gelöscht oder durch eine "
                          "andere Datei ersetzt; was seitdem geschrieben wurde, steht nicht in ihr",
                          path),
                   path);
}

Error LockFailure(const std::string& path, int sysErrno, bool unlocking) {
  // Contention exists only when taking a lock. The same errno from an unlock is reported as a
  // system error.
  if (!unlocking && (sysErrno == EAGAIN || sysErrno == EACCES)) {
    return MakeError(AE_LOCK_FAILED, Format("Die Sperre in %s hält ein anderer", path), path);
  }
  return SystemError(unlocking ? "Entsperren in %s" : "Sperren in %s", path, sysErrno);
}

int SystemErrno(const Status& status) { return status.ok() ? 0 : status.error().sysErrno; }

Status MakeDirectories(FileSystem& fs, const std::string& directory) {
  std::vector<std::string> missing;
  // Climbs from the wanted folder to the first name that exists, collecting the deepest first. For
  // a/b/c where only a exists, the list is a/b/c, a/b.
  for (std::string folder = NormalizeSeparators(directory);
       fs.Kind(folder) == PathKind::kMissing;) {
    missing.push_back(folder);
    const std::string above = DirectoryOf(folder);
    // Stops at a root, which is its own parent and would loop forever, and at the current
    // directory, which is not to be created.
    if (above == folder || above == ".") break;
    folder = above;
  }
  // Walked backwards so that each parent exists before its child: a/b, then a/b/c.
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    Status made = fs.MakeDirectory(*folder);
    // EEXIST means the name appeared after the climb looked for it, so the work goes on. Any other
    // failure ends it, and folders already made stay.
    if (!made.ok() && SystemErrno(made) != EEXIST) return made;
  }
  return Status::Ok();
}

}  // namespace ace
