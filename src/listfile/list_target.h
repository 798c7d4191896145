#pragma once

#include <string>
#include <vector>

namespace talvino {

// Where a list goes, decided once for the window and the command line alike.
enum class ListTargetKind {
    standardOutput,  // "-"
    openDescriptor,  // /dev/stdout, /dev/fd/3 and the like: the file already open
    replaceFile,     // a regular file, new or replaced whole
    writeInto,       // a character device or FIFO, written into as it is
};

struct ListTarget {
    ListTargetKind kind = ListTargetKind::replaceFile;
    std::string path;      // as given; failures quote it
    std::string filePath;  // what is written: for a file, symlinks followed
    int descriptor = -1;   // for openDescriptor
};

// The rule for every list target. An MP3 is never a target: a name ending
// in ".mp3" in any letter case (the given one or the one its symlinks lead
// to), or the same file as any of the listed files names in folder, is
// refused with EMp3TargetError. A block device, socket or folder is refused
// with EFCreateError. A name for one of the program's open descriptors
// (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N) means that very
// descriptor, as "-" means standard output, so appending to a log keeps it.
// Nothing is written here. Windows has no devices, FIFOs or descriptor names
// among files: there the rule refuses MP3 names (also with the
// trailing dots and blanks Windows drops), folders and the listed files
// themselves (same volume and file index), and replaces any other file.
ListTarget checkListTarget(const std::string &path, const std::string &folder = {},
                           const std::vector<std::string> &names = {});

} // namespace talvino
