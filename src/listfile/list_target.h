#pragma once

#include <string>
#include <vector>

namespace talvino {

// Where a list goes, decided once for the window and the command line alike.
enum class ListTargetKind {
    standardOutput,  // "-"
    replaceFile,     // a regular file, new or replaced whole
    writeInto,       // a character device or FIFO, written into as it is
};

struct ListTarget {
    ListTargetKind kind = ListTargetKind::replaceFile;
    std::string path;      // as given; failures quote it
    std::string filePath;  // what is written: for a file, symlinks followed
};

// The rule for every list target. An MP3 is never a target: a name ending
// in ".mp3" in any letter case (the given one or the one its symlinks lead
// to), or the same file as any of the listed files names in folder, is
// refused with EMp3TargetError. A block device, socket or folder is refused
// with EFCreateError. Nothing is written here.
ListTarget checkListTarget(const std::string &path, const std::string &folder = {},
                           const std::vector<std::string> &names = {});

// True when name ends in ".mp3" in any letter case.
bool hasMp3Extension(const std::string &name);

} // namespace talvino
