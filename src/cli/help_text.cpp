/*
 * Supplies the two fixed texts as string literals joined at compile time, so a call allocates
 * nothing and the returned pointers stay valid for the whole run and must not be freed. Both texts
 * hold umlauts and writeText takes UTF-8, so the literals must be compiled to that encoding. Each
 * line carries its own line feed, the last one too, so a caller need add none.
 */
#include "cli/help_text.h"

#include "talvino_config.h"

namespace talvino {

// Nothing ties this text to readListeArguments and its helpers, which spell the option names and
// value words again, so a change there has to be repeated here. The rule for -- is one example: in
// "talvino-liste -- -r" the last word lands among the folders and names a folder called -r.
const char *cliHelpText()
{
    // Descriptions start after 30 columns: the longest entry, that of -o, fills 28 with its
    // indent, and two spaces follow. Count columns as shown: an escaped quote is one, and so is an
    // umlaut, though it takes two bytes. The text holds percent signs, so it must be written as
    // data, not as a printf format.
    return "Aufruf: talvino-liste [-o LISTENDATEI] [-f FORMAT] [-r] [-w] [ORDNER]\n"
           "Schreibt die Inhaltsinformationen (Tags) der MP3-Dateien von ORDNER (sonst\n"
           "des aktuellen Verzeichnisses) als Liste mit Semikola, ohne -f dieselben Bytes\n"
           "wie \"Liste erzeugen\" in TALVINO. Ohne -o geht die Liste auf die\n"
           "Standardausgabe.\n"
           "\n"
           "Optionen:\n"
           "  -o, --output <LISTENDATEI>  Schreibt die Liste in LISTENDATEI: ganz oder gar\n"
           "                              nicht, eine vorhandene Datei wird ersetzt.\n"
           "  -f, --format <FORMAT>       liste (sonst): die Liste des Fensters, das\n"
           "                              ID3-V1-Tag in fester Breite, Windows-1252, für\n"
           "                              ein deutsches Excel.\n"
           "                              csv: CSV (UTF-8) aus allen Tags der Datei, mit\n"
           "                              Dateiname, Dauer und Bitrate, für LibreOffice,\n"
           "                              jedes andere Excel und Programme, die CSV lesen.\n"
           "  -r, --rekursiv              Listet auch alle Unterordner, wie das Fenster sie\n"
           "                              zeigt. In der Liste ohne -f steht kein Dateiname:\n"
           "                              dafür -f csv, dort steht der Pfad im ORDNER.\n"
           "                              Namen bleiben ganz: Bytes, die kein UTF-8 sind,\n"
           "                              Steuerzeichen außer CR, LF, TAB und \"%\" stehen\n"
           "                              dort als %XX (Hexadezimal, wie in einer URL).\n"
           "  -w, --weiter                Nennt eine unlesbare Datei oder einen unlesbaren\n"
           "                              Ordner, lässt sie aus und schreibt den Rest.\n"
           "  -p, --fortschritt <MODUS>   auto (sonst): eine Fortschrittszeile auf der\n"
           "                              Standardfehlerausgabe, wenn sie ein Terminal\n"
           "                              ist und das Listen länger als zwei Sekunden\n"
           "                              dauert. immer: von Anfang an, auch ohne\n"
           "                              Terminal. nie: keine, auch auf einem Terminal.\n"
           "  -h, --help, --help-all      Zeigt diese Hilfe.\n"
           "  -v, --version               Zeigt Version und Lizenz.\n"
           "Nach -- ist jedes Wort der ORDNER, auch eines, das wie eine Option aussieht.\n"
           "\n"
           "Argumente:\n"
           "  ORDNER                      Der Ordner; sonst das aktuelle Verzeichnis.\n"
           "\n"
           "Die Spalten der CSV: Datei (der Name, mit -r der Pfad im ORDNER); Titel,\n"
           "Interpret, Album, Jahr, Kommentar, Titelnummer, Genre, Albuminterpret und CD,\n"
           "jedes Feld aus dem ersten Tag, das es enthält, in der Folge ID3v2 (2.2, 2.3,\n"
           "2.4), APE, ID3v1, als UTF-8 (ID3v1 und ISO-8859-1 als Windows-1252 gelesen);\n"
           "Jahr vierstellig, Titelnummer und CD die Zahl vor einem \"/\", Genre als Name;\n"
           "Dauer (H:MM:SS) und Bitrate (kbit/s) des MPEG-Audios, sonst leer; Tag: die\n"
           "Tags der Datei, etwa \"ID3v2.3, ID3v1.1\"; Hinweis: \"kein Tag\" oder das\n"
           "beschädigte Tag.\n"
           "\n"
           "Rückgabewert: 0 bei Erfolg; 1 bei einem Fehler, die LISTENDATEI bleibt dann\n"
           "unberührt (mit -w: die Liste ist geschrieben, aber etwas fehlt); 2 bei\n"
           "falschem Aufruf.\n";
}

const char *cliVersionText()
{
    // Both macros must expand to string literals, since only adjacent literals join; a bare number
    // would not compile. The space before each keeps its name from being read as a literal suffix.
    return "talvino-liste (TALVINO) " TALVINO_VERSION "\n"
           "Copyright (C) " TALVINO_YEAR " die TALVINO-Autoren\n"
           "Lizenz MIT: <https://opensource.org/licenses/MIT>\n"
           "Dies ist freie Software: Sie dürfen sie verändern und weitergeben.\n"
           "Es gibt KEINE GARANTIE, soweit gesetzlich zulässig.\n";
}

} // namespace talvino
