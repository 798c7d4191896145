#pragma once

namespace talvino::posix {

// Opens each of standard input, output and error that the program was
// started without on /dev/null, before anything else opens a file: else the
// next file opened (a list, the X server's connection) would take its
// number, and text meant for the stream would go there. They are opened
// against their use, input for writing and output for reading, so that
// whatever goes to a stream the caller closed fails as it did. False when
// /dev/null could not be opened: the program must end at once.
bool openClosedStandardDescriptors();

// Makes the descriptor fd /dev/null, opened for writing, in place of what
// it was: what is written there then goes nowhere. False when /dev/null
// could not be opened; fd is then as it was.
bool writeToNullDevice(int fd);

} // namespace talvino::posix
