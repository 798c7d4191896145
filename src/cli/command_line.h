#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvino {

// Readies the standard streams before the first byte is written: the list
// must reach standard output unchanged.
void prepareStandardStreams();

enum class StandardStream { output, error };

// True when the stream is a terminal (on Windows a console window), where a
// progress line redrawn in place makes sense.
bool isTerminal(StandardStream stream);

// Writes the program's own text (help, version, messages with the paths in
// them), given in UTF-8, to a standard stream. On Linux the bytes go out as
// they are, names that are not UTF-8 included. On Windows a console gets
// the text as UTF-16 through WriteConsoleW, so umlauts show whatever the
// console's code page; a file or pipe gets UTF-8, on both streams alike,
// each line ended by CR LF. List bytes never go through here.
void writeText(StandardStream stream, std::string_view text);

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
