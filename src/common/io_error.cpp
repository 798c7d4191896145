/*
 * Gives the German message for an I/O error code, which EInOutError takes as its exception text
 * when it is constructed.
 */
#include "common/io_error.h"

namespace talvino {

std::string ioErrorMessage(int code)
{
    switch (code) {
    case iocode::FileNotFound: return "Datei nicht gefunden";
    case iocode::PathNotFound: return "Ungültiger Dateiname";
    case iocode::TooManyOpenFiles: return "Zu viele Dateien geöffnet";
    case iocode::AccessDenied: return "Dateizugriff verweigert";
    case iocode::ReadPastEnd: return "Lesen nach Dateiende (EOF)";
    case iocode::DiskFull: return "Kapazität der Diskette/Festplatte erschöpft";
    case iocode::InvalidNumber: return "Ungültige numerische Eingabe";
    // Said in words, and with the number that Windows gives it.
    case iocode::NotAFolder: return "Kein Ordner (I/O-Fehler 267)";
    // Codes that have a name in iocode can end here too: SharingViolation gives "I/O-Fehler 32".
    default: return "I/O-Fehler " + std::to_string(code);
    }
}

} // namespace talvino
