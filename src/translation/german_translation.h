#pragma once

class QCoreApplication;

namespace talvino {

// Installs Qt's German translation (qtbase_de.qm from Qt's translations
// folder) in application, whatever the locale: the interface is German.
// German becomes the default locale too (QLocale()); the system's locale
// (QLocale::system()) and the order of names stay as they are.
// Returns false when the file is missing or unreadable; Qt then stays
// English and the program runs as before.
bool installGermanTranslation(QCoreApplication &application);

} // namespace talvino
