#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvino {

// Readies the standard streams; the first thing main does, before any file
// is opened. Where the program was started with standard input, output or
// error closed, that number is taken by /dev/null, never by a file the
// program opens; output to a stream that was closed still fails. Standard
// error that is an MP3 by the list targets' rule becomes the null device:
// messages then go nowhere, and the exit status stays what it would be.
// The list must reach standard output unchanged.
void prepareStandardStreams();

enum class StandardStream { output, error };

// True when the stream is a terminal or a console window, where a progress
// line redrawn in place makes sense.
bool isTerminal(StandardStream stream);

// Writes the program's own text (help, version, messages with the paths in
// them), given in UTF-8, to a standard stream: a terminal or console shows
// its letters, a file or pipe gets UTF-8, names that are not UTF-8 keep
// their bytes. List bytes never go through here. False when not all of it
// reached the stream (a full disk, a closed pipe, a closed stream).
bool writeText(StandardStream stream, std::string_view text);

// Ends the program as shell tools end when the command after them in a
// pipe stops reading: without a word, by SIGPIPE where the system has it.
// Returns where the caller started the program with SIGPIPE ignored: as for
// shell tools, the closed pipe is then a write error like any other.
void endByClosedPipe();

// The words of the command line, the program's own name first, exactly as
// given: never through a text conversion that would lose a byte or a letter.
std::vector<std::string> commandLineWords(int argc, char **argv);

// The folder as the system names it: absolute, as the window's folder list
// shows it after entering it. Throws EInOutError when it cannot be found.
std::string resolveFolder(const std::string &folder);

} // namespace talvino
