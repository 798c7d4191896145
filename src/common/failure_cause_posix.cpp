/*
 * Words errno values for causeText, which passes on only numbers above zero. Errors that mean the
 * same to the user share one text, and the rest keep their number.
 */
#include "common/failure_cause.h"

#include <cerrno>

namespace talvino {

std::string systemErrorText(int error)
{
    switch (error) {
    case ENOSPC: return "Kein Platz mehr auf dem Datenträger";
    case EDQUOT: return "Speicherkontingent (Quota) überschritten";
    case EFBIG: return "Die Datei wird zu groß für den Datenträger";
    case EIO: return "Ein-/Ausgabefehler des Datenträgers";
    case EROFS: return "Der Datenträger ist schreibgeschützt";
    case EACCES:
    case EPERM: return "Zugriff verweigert";
    case ENAMETOOLONG: return "Der Name ist zu lang";
    case EISDIR: return "Das ist ein Ordner";
    case ENOENT: return "Datei oder Ordner nicht gefunden";
    case ENOTDIR: return "Ein Teil des Pfads ist kein Ordner";
    case ELOOP: return "Eine Schleife symbolischer Links";
    // Opening a FIFO for writing without blocking fails this way when nobody reads it, as does
    // opening a device file with no device behind it, so the text names both.
    case ENXIO: return "Kein Gerät oder Leser";
    case EBADF: return "Der Deskriptor ist geschlossen";
    case EPIPE: return "Der Leser hat die Pipe geschlossen";
    case EMFILE:
    case ENFILE: return "Zu viele Dateien geöffnet";
    case EBUSY:
    case ETXTBSY: return "Die Datei ist in Benutzung";
    case ENOMEDIUM: return "Kein Datenträger eingelegt";
    case ENOTCONN:
    case ESTALE: return "Die Verbindung zum Datenträger ist getrennt";
    // The number stays visible so that it can be looked up: EINVAL, 22 on Linux, gives
    // "Systemfehler 22".
    default: return "Systemfehler " + std::to_string(error);
    }
}

} // namespace talvino
