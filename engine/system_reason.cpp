#include "system_reason.h"

#include <cerrno>
#include <cstring>

namespace system_reason {
namespace {

struct Reason {
  int sysErrno;
  const char* text;
};

// The refusals that opening, reading, writing, locking and listing meet on Linux.
constexpr Reason kReasons[] = {
    {EPERM, "Vorgang nicht erlaubt"},
    {ENOENT, "Datei oder Verzeichnis nicht vorhanden"},
    {EIO, "Eingabe-/Ausgabefehler"},
    {EAGAIN, "Zurzeit nicht verfügbar"},
    {EACCES, "Keine Berechtigung"},
    {EBUSY, "Gerät oder Datei belegt"},
    {EEXIST, "Datei ist bereits vorhanden"},
    {ENOTDIR, "Kein Verzeichnis"},
    {EISDIR, "Ist ein Verzeichnis"},
    {EINVAL, "Ungültiges Argument"},
    {EMFILE, "Zu viele offene Dateien"},
    {ENOSPC, "Kein Platz mehr auf dem Datenträger"},
    {EROFS, "Dateisystem ist schreibgeschützt"},
    {ENAMETOOLONG, "Dateiname zu lang"},
    {ENOLCK, "Keine Sperren verfügbar"},
    {ELOOP, "Zu viele Ebenen symbolischer Verknüpfungen"},
#ifdef EDQUOT  // not on Windows, whose file systems report a quota as a full disk
    {EDQUOT, "Speicherkontingent (Quota) überschritten"},
#endif
};

}  // namespace

std::string Describe(int sysErrno) {
  std::string text;
  for (const Reason& reason : kReasons) {
    if (reason.sysErrno == sysErrno) text = reason.text;
  }
  if (text.empty()) {
    char buffer[256];
#ifdef _WIN32
    text = strerror_s(buffer, sizeof buffer, sysErrno) == 0 ? buffer : "Unbekannter Fehler";
#else
    text = strerror_r(sysErrno, buffer, sizeof buffer);
#endif
  }
  return text + " (errno " + std::to_string(sysErrno) + ")";
}

}  // namespace system_reason
