#pragma once

#include "cli/progress_line.h"
#include "listfile/rows/list_format.h"

#include <string>
#include <vector>

namespace talvino {

// What the command line asks of talvino-liste:
// talvino-liste [-o LISTENDATEI] [-f FORMAT] [-r] [-w] [ORDNER] with -p MODUS
// where a script wants it, or --help, or --version.
struct ListeArguments {
    enum class Action { list, help, version, usage };
    Action action = Action::list;
    // usage: what is wrong, in German (UTF-8).
    std::string problem;
    // The folder and the list file, exactly the bytes given; "-" is
    // standard output.
    std::string folder = ".";
    std::string output = "-";
    ListFormat format = ListFormat::fixedWidth;
    bool recursive = false;
    bool goOn = false;
    ProgressShown progress = ProgressShown::automatic;
};

// Reads the words of the command line, the program's own name first.
// Short options may be joined ("-rw", "-rwo liste.csv"); -o, -f and -p take
// the rest of the word or else the next word, --output, --format and
// --fortschritt the next word or what follows "="; after "--" every word is
// the folder.
ListeArguments readListeArguments(const std::vector<std::string> &words);

} // namespace talvino
