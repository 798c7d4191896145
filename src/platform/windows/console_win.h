#pragma once

#include <string_view>

namespace talvino {

// Puts standard output into binary mode, so that list bytes reach it
// unchanged: in the default text mode every LF would gain a CR.
void setStandardOutputBinaryWin();

// True when standard output (or error) is a console window, not a file,
// pipe or the NUL device.
bool isStandardConsoleWin(bool standardError);

// Writes UTF-8 text to standard output (or error), each LF as CR LF. A
// console gets it as UTF-16 through WriteConsoleW, so every letter shows
// whatever the console's code page; a file or pipe gets the UTF-8 bytes.
// False when it could not be written.
bool writeStandardTextWin(bool standardError, std::string_view utf8);

} // namespace talvino
