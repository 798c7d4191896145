#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace talvino {

// Where a list goes, decided once for the window and the command line alike.
enum class ListTargetKind {
    standardOutput,  // "-"
    openDescriptor,  // /dev/stdout, /dev/fd/3 and the like: the file already open
    replaceFile,     // a regular file, new or replaced whole
    overwriteFile,   // a regular file that may be written but not replaced
    writeInto,       // a character device or FIFO, written into as it is
};

struct ListTarget {
    ListTargetKind kind = ListTargetKind::replaceFile;
    std::string path;      // as given; failures quote it
    std::string filePath;  // what is written: for a file, symlinks followed
    int descriptor = -1;   // for standardOutput and openDescriptor
    // The file checked, for overwriteFile: the one written must be it.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// The rule for every list target. An MP3 is never a target: a name ending
// in ".mp3" in any letter case (the given one or the one its symlinks lead
// to), or the same file as any of the listed files names in folder, is
// refused with EMp3TargetError. A block device, socket or folder is refused
// with EFCreateError.
//
// Standard output ("-") and a name for an open descriptor (/dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N, or a symlink to one) mean that
// very descriptor, written where it points, so appending to a log keeps it.
// Only descriptors the program was given when it started count; any other
// (one the program opened itself) is refused with EFCreateError, as is a
// descriptor open for reading only and a socket, unless the socket is a
// pipe's: an unnamed pair that carries nothing back (some shells make their
// pipes so). A regular file there is checked as a named one would be, by
// the name the system gives the descriptor.
//
// Whatever can be known before the list is made is checked here, so that a
// target that cannot be written is refused at once, not after every file
// was read: a file is replaced when its folder takes a new file and the
// file may be renamed over; where it may not (a folder the user may not
// write, a sticky folder and someone else's list) but the file itself may be
// written, as the shell's ">" would, it is written in place (overwriteFile);
// a list without write permission is refused. A device or FIFO must be
// writable. Nothing is written here.
//
// Windows has no devices, FIFOs or descriptor names among files: there the
// rule refuses MP3 names (also with the trailing dots and blanks Windows
// drops), folders and the listed files themselves (same volume and file
// index), and replaces any other file.
ListTarget checkListTarget(const std::string &path, const std::string &folder = {},
                           const std::vector<std::string> &names = {});

} // namespace talvino
