#pragma once

#include <string>
#include <vector>

namespace talvino {

// Readies the standard streams before the first byte is written: the list
// must reach standard output unchanged.
void prepareStandardStreams();

// talvino-liste runs no event loop. On Linux, Qt is given an event
// dispatcher that opens nothing (its own keeps an eventfd open), so that
// under a small descriptor limit every descriptor is left for the folder,
// its files and the list. Call before QCoreApplication is made.
void useNoEventLoop();

// Ends the program as shell tools end when the command after them in a
// pipe stops reading: by SIGPIPE, without a word (on Windows, with 1).
[[noreturn]] void endByClosedPipe();

// The words of the command line, the program's own name first: on Linux
// argv's bytes exactly, never a text conversion of them, so that names that
// are not UTF-8 stay exact; on Windows the UTF-16 command line as UTF-8.
std::vector<std::string> commandLineWords(int argc, char **argv);

// The folder as the system names it: absolute, as the window's folder list
// shows it after entering it (on Linux with symlinks resolved). Throws
// EInOutError when it cannot be found.
std::string resolveFolder(const std::string &folder);

} // namespace talvino
