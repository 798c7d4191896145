#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace talvino {

// What the command line asks of the window program: talvino [ORDNER],
// talvino --help, talvino --version. Read before any window system is
// touched, so that help, version and wrong usage need no display.
struct WindowArguments {
    enum class Action { open, help, version, usage };
    Action action = Action::open;
    // open: the folder to start in, exactly the bytes given; none given,
    // the window starts in the working directory.
    std::optional<std::string> folder;
    // usage: what is wrong, in German.
    std::string problem;
    // How many of the words, the program's name first, Qt's application
    // object may read: those before "--", after which every word is a
    // folder, also one that looks like an option of Qt's.
    std::size_t qtWordCount = 0;
};

// Reads the words of the command line, the program's own name first. Qt's
// own options (-platform NAME, -style NAME, -reverse, ...) are passed over:
// the application object takes them itself.
WindowArguments readWindowArguments(const std::vector<std::string> &words);

// The texts of talvino --help, --version and of wrong usage: German only,
// at most 80 columns wide.
const char *windowHelpText();
const char *windowVersionText();
const char *windowUsageText();

} // namespace talvino
