#pragma once

namespace talvino {

// What a signal that ends the program (SIGINT, SIGTERM, SIGHUP) must not
// leave behind. The program still ends by that signal, as if it had not been
// caught (the shell sees the same status); a signal the program was started
// with ignored stays ignored.
namespace interruption {

// A file that is not to outlive the program unless keepFile() comes first:
// name is relative to the folder open as folderFd, or AT_FDCWD.
void removeFileAt(int folderFd, const char *name);
void keepFile();

// A line on standard error that has no newline yet (a progress line): the
// signal ends it, so that the shell's prompt starts on a line of its own.
void setLineOpen(bool open);

} // namespace interruption

} // namespace talvino
