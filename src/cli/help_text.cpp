#include "help_text.h"

#include "talvino_config.h"

namespace talvino {

const char *cliHelpText()
{
    return "Aufruf: talvino-liste [-o LISTENDATEI] [ORDNER]\n"
           "Schreibt die ID3-V1-Inhaltsinformationen der MP3-Dateien von ORDNER (sonst des\n"
           "aktuellen Verzeichnisses) als Liste mit Semikola, dieselben Bytes wie\n"
           "\"Liste erzeugen\" in TALVINO. Ohne -o geht die Liste auf die Standardausgabe.\n"
           "\n"
           "Optionen:\n"
           "  -o, --output <LISTENDATEI>  Schreibt die Liste in LISTENDATEI: ganz oder gar\n"
           "                              nicht, eine vorhandene Datei wird ersetzt.\n"
           "  -h, --help, --help-all      Zeigt diese Hilfe.\n"
           "  -v, --version               Zeigt Version und Lizenz.\n"
           "Nach -- ist jedes Wort der ORDNER, auch eines, das wie eine Option aussieht.\n"
           "\n"
           "Argumente:\n"
           "  ORDNER                      Der Ordner; sonst das aktuelle Verzeichnis.\n"
           "\n"
           "Rückgabewert: 0 bei Erfolg; 1 bei einem Fehler, die LISTENDATEI bleibt dann\n"
           "unberührt; 2 bei falschem Aufruf.\n";
}

const char *cliVersionText()
{
    return "talvino-liste (TALVINO) " TALVINO_VERSION "\n"
           "Copyright (C) " TALVINO_YEAR " die TALVINO-Autoren\n"
           "Lizenz MIT: <https://opensource.org/licenses/MIT>\n"
           "Dies ist freie Software: Sie dürfen sie verändern und weitergeben.\n"
           "Es gibt KEINE GARANTIE, soweit gesetzlich zulässig.\n";
}

} // namespace talvino
