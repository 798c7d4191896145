/*
 * Turns the command line into one decision: open the window, show help, show the version or report
 * wrong usage. A single pass over the words sorts them into folders, the program's own options and
 * options meant for Qt, which are recognised only to be skipped. The decision falls after the
 * pass, except that an unknown option ends it at once. The help, version and usage texts are fixed
 * strings that the caller prints.
 */
#include "ui/window_arguments.h"

#include "talvino_config.h"

#include <string_view>

namespace talvino {

namespace {

// The options Qt's application object takes from the command line (with
// one dash or two), by whether a value follows as the next word.
constexpr std::string_view QtOptionsWithValue[] = {"-platform",        "-platformpluginpath",
                                                   "-platformtheme",   "-plugin",
                                                   "-qwindowgeometry", "-geometry",
                                                   "-qwindowtitle",    "-title",
                                                   "-qwindowicon",     "-icon",
                                                   "-session",         "-style",
                                                   "-stylesheet",      "-qmljsdebugger",
                                                   "-display",         "-name",
                                                   "-visual"};
constexpr std::string_view QtOptionsAlone[] = {"-reverse", "-testability", "-widgetcount", "-qdevel",
                                               "-qdebug",  "-nograb",      "-dograb"};
// These carry their value in the same word, as in "-style=fusion", so they are compared by prefix
// and no further word is skipped.
constexpr std::string_view QtOptionsJoined[] = {"-style=", "-stylesheet=", "-qmljsdebugger="};

// N is deduced from the array, so tables of different lengths can be passed without a separate
// count.
template <std::size_t N>
bool isOneOf(std::string_view word, const std::string_view (&options)[N])
{
    for (std::string_view option : options)
        if (word == option)
            return true;
    return false;
}

} // namespace

WindowArguments readWindowArguments(const std::vector<std::string> &words)
{
    WindowArguments result;
    // Without a "--" Qt may read every word; the loop lowers this only when it meets one.
    result.qtWordCount = words.size();
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    std::vector<std::string> folders;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view word(words[i]);
        // A lone "-" and an empty word are too short to be options and count as folders.
        if (optionsEnded || word.size() < 2 || word.front() != '-') {
            folders.emplace_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            // For "talvino -reverse -- -x" i is 2, so Qt reads "talvino -reverse" and "-x" becomes
            // the folder. A second "--" would be a folder too.
            result.qtWordCount = i;
        } else if (word == "-h" || word == "--help" || word == "--help-all") {
            help = true;
        } else if (word == "-v" || word == "--version") {
            version = true;
        } else {
            // One of two dashes is dropped, so "--style" and "-style" both match the tables, which
            // are written with one.
            const std::string_view option = word.starts_with("--") ? word.substr(1) : word;
            bool joined = false;
            for (std::string_view prefix : QtOptionsJoined)
                joined = joined || option.starts_with(prefix);
            if (isOneOf(option, QtOptionsWithValue)) {
                // Steps over the value, so in "-title -h" the "-h" is a title and no call for
                // help. If the value is missing, the loop simply ends.
                ++i;
            } else if (!joined && !isOneOf(option, QtOptionsAlone)) {
                // Returning here lets an unknown option win over a help or version option, even
                // one that came earlier.
                result.action = WindowArguments::Action::usage;
                result.problem = "unbekannte Option '" + std::string(word) + "'";
                return result;
            }
        }
    }
    // Help goes before version, and both go before the count of folders: "--help a b" shows the
    // help.
    if (help) {
        result.action = WindowArguments::Action::help;
    } else if (version) {
        result.action = WindowArguments::Action::version;
    } else if (folders.size() > 1) {
        result.action = WindowArguments::Action::usage;
        result.problem = "nur ein ORDNER ist erlaubt";
    } else if (!folders.empty()) {
        // An empty word still sets the folder, to an empty string, which differs from no folder
        // given.
        result.folder = folders.front();
    }
    return result;
}

const char *windowHelpText()
{
    return "Aufruf: talvino [ORDNER]\n"
           "Öffnet das Fenster von TALVINO im ORDNER (sonst im aktuellen Verzeichnis): die\n"
           "MP3-Dateien des Ordners, ihre ID3-V1-Inhaltsinformationen auf Doppelklick oder\n"
           "Enter, und \"Liste erzeugen\" schreibt sie alle als Liste mit Semikola.\n"
           "Kann der ORDNER nicht gelesen werden, sagt es ein Fehlerfenster, und TALVINO\n"
           "öffnet im aktuellen Verzeichnis.\n"
           "\n"
           "Optionen:\n"
           "  -h, --help, --help-all      Zeigt diese Hilfe.\n"
           "  -v, --version               Zeigt Version und Lizenz.\n"
           "Dazu die Optionen von Qt, etwa -platform NAME, -style NAME und -reverse.\n"
           "Nach -- ist jedes Wort der ORDNER, auch eines, das wie eine Option aussieht.\n"
           "\n"
           "Argumente:\n"
           "  ORDNER                      Der Ordner, in dem das Fenster öffnet.\n"
           "\n"
           "Rückgabewert: 0, wenn das Fenster geschlossen wird; 1, wenn es nicht öffnen\n"
           "kann; 2 bei falschem Aufruf.\n"
           "Die Liste von der Befehlszeile schreibt talvino-liste.\n";
}

// TALVINO_VERSION and TALVINO_YEAR must be string literals, as the compiler joins them with the
// text around them.
const char *windowVersionText()
{
    return "talvino (TALVINO) " TALVINO_VERSION "\n"
           "Copyright (C) " TALVINO_YEAR " die TALVINO-Autoren\n"
           "Lizenz MIT: <https://opensource.org/licenses/MIT>\n"
           "Dies ist freie Software: Sie dürfen sie verändern und weitergeben.\n"
           "Es gibt KEINE GARANTIE, soweit gesetzlich zulässig.\n";
}

const char *windowUsageText()
{
    return "Aufruf: talvino [ORDNER]\n"
           "Öffnet das Fenster von TALVINO im ORDNER, sonst im aktuellen Verzeichnis.\n"
           "Mehr mit: talvino --help\n";
}

} // namespace talvino
