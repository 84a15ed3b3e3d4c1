#include "system_reason.h"

#include <cerrno>

namespace system_reason {
namespace {

struct Reason {
  int sysErrno;
  const char* text;
};

// Every refusal that opening, reading, writing, syncing, locking, listing and creating files meet,
// on a local disk and on a file server, on Linux and, where the C run time has the number, on
// Windows; the engine's and the run's system calls report no other.
constexpr Reason kReasons[] = {
    {EPERM, "Vorgang nicht erlaubt"},
    {ENOENT, "Datei oder Verzeichnis nicht vorhanden"},
    {EINTR, "Unterbrochener Systemaufruf"},
    {EIO, "Eingabe-/Ausgabefehler"},
    {ENXIO, "Gerät oder Adresse nicht vorhanden"},
    {EBADF, "Ungültiger Dateideskriptor"},
    {EAGAIN, "Zurzeit nicht verfügbar"},
#if EWOULDBLOCK != EAGAIN  // Windows' C run time: the engine's word for a sharing violation
    {EWOULDBLOCK, "Die Datei ist von einem anderen Zugriff belegt"},
#endif
    {ENOMEM, "Nicht genügend Hauptspeicher verfügbar"},
    {EACCES, "Keine Berechtigung"},
    {EFAULT, "Ungültige Adresse"},
    {EBUSY, "Gerät oder Datei belegt"},
    {EEXIST, "Datei ist bereits vorhanden"},
    {EXDEV, "Ungültige Verknüpfung über Gerätegrenzen hinweg"},
    {ENODEV, "Gerät nicht vorhanden"},
    {ENOTDIR, "Kein Verzeichnis"},
    {EISDIR, "Ist ein Verzeichnis"},
    {EINVAL, "Ungültiges Argument"},
    {ENFILE, "Zu viele offene Dateien im System"},
    {EMFILE, "Zu viele offene Dateien"},
    {EFBIG, "Datei zu groß"},
    {ENOSPC, "Kein Platz mehr auf dem Datenträger"},
    {ESPIPE, "Unzulässige Positionierung"},
    {EROFS, "Dateisystem ist schreibgeschützt"},
    {EMLINK, "Zu viele Verknüpfungen"},
    {EPIPE, "Die Gegenseite der Verbindung ist geschlossen (Pipe)"},
    {EDEADLK, "Eine Verklemmung (Deadlock) beim Sperren wurde vermieden"},
    {ENAMETOOLONG, "Dateiname zu lang"},
    {ENOLCK, "Keine Sperren verfügbar"},
    {ENOSYS, "Funktion nicht implementiert"},
    {ENOTEMPTY, "Verzeichnis nicht leer"},
    {EILSEQ, "Ungültige oder unvollständige Zeichenfolge"},
#ifdef ETXTBSY  // the rest is not in every C run time of Windows
    {ETXTBSY, "Programmdatei wird gerade benutzt"},
#endif
#ifdef ELOOP
    {ELOOP, "Zu viele Ebenen symbolischer Verknüpfungen"},
#endif
#ifdef EOVERFLOW
    {EOVERFLOW, "Wert zu groß für den Datentyp"},
#endif
#ifdef ENOTSUP
    {ENOTSUP, "Vorgang wird nicht unterstützt"},
#endif
#if defined(EOPNOTSUPP) && (!defined(ENOTSUP) || EOPNOTSUPP != ENOTSUP)
    {EOPNOTSUPP, "Vorgang wird vom Dateisystem nicht unterstützt"},
#endif
#ifdef ETIMEDOUT
    {ETIMEDOUT, "Zeitüberschreitung der Verbindung"},
#endif
#ifdef ECONNREFUSED
    {ECONNREFUSED, "Verbindung verweigert"},
#endif
#ifdef ECONNRESET
    {ECONNRESET, "Verbindung von der Gegenseite zurückgesetzt"},
#endif
#ifdef ECONNABORTED
    {ECONNABORTED, "Verbindung abgebrochen"},
#endif
#ifdef ENOTCONN
    {ENOTCONN, "Keine Verbindung"},
#endif
#ifdef ENETDOWN
    {ENETDOWN, "Das Netz ist nicht erreichbar (ausgefallen)"},
#endif
#ifdef ENETUNREACH
    {ENETUNREACH, "Das Netz ist nicht erreichbar"},
#endif
#ifdef EHOSTDOWN
    {EHOSTDOWN, "Der Rechner ist nicht in Betrieb"},
#endif
#ifdef EHOSTUNREACH
    {EHOSTUNREACH, "Keine Route zum Rechner"},
#endif
#ifdef ESTALE  // a file server's handle that no longer names its file
    {ESTALE, "Veraltete Dateizugriffsnummer (Datei auf dem Server ersetzt)"},
#endif
#ifdef EREMOTEIO
    {EREMOTEIO, "Eingabe-/Ausgabefehler auf der Gegenseite"},
#endif
#ifdef ENOMEDIUM
    {ENOMEDIUM, "Kein Datenträger gefunden"},
#endif
#ifdef ECANCELED
    {ECANCELED, "Vorgang abgebrochen"},
#endif
#ifdef ENOKEY
    {ENOKEY, "Benötigter Schlüssel nicht verfügbar"},
#endif
#ifdef EDQUOT  // not on Windows, whose file systems report a quota as a full disk
    {EDQUOT, "Speicherkontingent (Quota) überschritten"},
#endif
};

}  // namespace

std::string Describe(int sysErrno) {
  // EWOULDBLOCK and EAGAIN, ENOTSUP and EOPNOTSUPP are one number on Linux: the first entry wins.
  for (const Reason& reason : kReasons) {
    if (reason.sysErrno == sysErrno) {
      return std::string(reason.text) + " (errno " + std::to_string(sysErrno) + ")";
    }
  }
  return "Systemfehler (errno " + std::to_string(sysErrno) + ")";
}

}  // namespace system_reason
