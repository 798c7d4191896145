/*
 * Words GetLastError numbers for causeText, the counterpart of the errno table on POSIX. Several
 * Windows errors often describe one situation, so they are grouped under one text, and a number
 * without a case is shown as it is.
 */
#include "common/failure_cause.h"

#include "platform/windows/win32.h"

namespace talvino {

namespace {
// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers do not name.
constexpr DWORD DiskQuotaExceeded = 1295;
} // namespace

std::string systemErrorText(int error)
{
    // GetLastError's numbers are DWORDs, while a cause travels as int; the cast restores the
    // unsigned type for the comparison.
    switch (DWORD(error)) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "Kein Platz mehr auf dem Datenträger";
    case DiskQuotaExceeded: return "Speicherkontingent (Quota) überschritten";
    case ERROR_FILE_TOO_LARGE: return "Die Datei wird zu groß für den Datenträger";
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE: return "Ein-/Ausgabefehler des Datenträgers";
    case ERROR_WRITE_PROTECT: return "Der Datenträger ist schreibgeschützt";
    case ERROR_ACCESS_DENIED: return "Zugriff verweigert";
    case ERROR_FILENAME_EXCED_RANGE: return "Der Name ist zu lang";
    case ERROR_FILE_NOT_FOUND:
    // Windows reports a missing folder on the way apart from a missing file; the text covers both.
    case ERROR_PATH_NOT_FOUND: return "Datei oder Ordner nicht gefunden";
    case ERROR_INVALID_NAME: return "Ungültiger Dateiname";
    case ERROR_DIRECTORY: return "Ein Teil des Pfads ist kein Ordner";
    case ERROR_INVALID_HANDLE: return "Der Deskriptor ist geschlossen";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return "Der Leser hat die Pipe geschlossen";
    case ERROR_TOO_MANY_OPEN_FILES: return "Zu viele Dateien geöffnet";
    // A sharing violation concerns the whole file, opened elsewhere in a mode that excludes this
    // access; a lock violation concerns only a locked byte range, hence two texts.
    case ERROR_SHARING_VIOLATION: return "Die Datei ist von einem anderen Programm geöffnet";
    case ERROR_LOCK_VIOLATION: return "Ein anderes Programm sperrt einen Teil der Datei";
    case ERROR_NOT_READY: return "Das Laufwerk ist nicht bereit";
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_BAD_NETPATH: return "Die Verbindung zum Datenträger ist getrennt";
    default: return "Systemfehler " + std::to_string(DWORD(error));
    }
}

} // namespace talvino
