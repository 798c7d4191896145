#pragma once

namespace talvino {

// What a signal that ends the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGALRM, SIGXFSZ and every other whose default action ends it) must not
// leave behind, in whichever thread it arrives. The program still ends by
// that signal, as if it had not been caught (the shell sees the same
// status); a signal the program was started with ignored stays ignored.
namespace interruption {

// The file that is not to outlive the program unless keepFile() comes
// first: name is relative to the folder open as folderFd, or AT_FDCWD.
// There is one such file for the whole process: a second removeFileAt
// forgets the first. So a caller has at most one at a time, and makes,
// names, renames and removes it, and calls these, only while an EndingHeld
// lives, which also keeps two threads from doing so at once. A name of
// PATH_MAX bytes or more is not noted: the caller names the file relative
// to its open folder, which keeps the name short.
void removeFileAt(int folderFd, const char *name);
void keepFile();

// A clean-up of the caller's own that such a signal runs too, before the
// program ends, from the moment it is set (which sets up the handlers); it
// may do only what a signal handler may. One at a time; nullptr drops it.
void setEndingCleanUp(void (*cleanUp)());

// While one lives, such a signal waits, in whichever thread it arrives,
// and ends the program once it is gone: around the few calls that make,
// rename or remove a file and say whether it is to be removed, so that the
// signal finds either no file or one it knows.
class EndingHeld {
public:
    EndingHeld();
    ~EndingHeld();
    EndingHeld(const EndingHeld &) = delete;
    EndingHeld &operator=(const EndingHeld &) = delete;
};

// A line on standard error that has no newline yet (a progress line): the
// signal ends it, so that the shell's prompt starts on a line of its own.
void setLineOpen(bool open);

} // namespace interruption

} // namespace talvino
