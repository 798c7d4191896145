/*
 * Builds the help and about texts from string literals joined at compile time, with bare CRs that
 * showInformation turns into line feeds.
 */
#include "ui/program_texts.h"

#include "talvino_config.h"

namespace talvino {

QString helpText()
{
    return QStringLiteral("Dieses Programm dient zum Erstellen von MP3 - Dateilisten eines Verzeichnisses.\r"
                          "Wird ein Verzeichnis ausgewählt, in dem sich MP3 - Dateien befinden, werden deren "
                          "ID3 - V1 - Inhaltsinformationen in einer Datei abgelegt.\r"
                          "Diese Datei ist eine Textdatei, deren Datensätze durch Semikola getrennt sind. "
                          "Diese läßt sich mit einem Tabellenkalkulationsprogramm öffnen.");
}

QString aboutText()
{
    // Each macro here must expand to a string literal, because the compiler joins it to its
    // neighbours; a bare number would not compile.
    return QStringLiteral("TALVINO\rVersion " TALVINO_VERSION "\r" TALVINO_YEAR
                          " die TALVINO-Autoren\r" TALVINO_CONTACT);
}

} // namespace talvino
