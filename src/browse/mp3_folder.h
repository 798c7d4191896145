#pragma once

#include <string>
#include <vector>

namespace talvino {

// The subfolders and the MP3 files of a folder, exactly as stored, in no
// particular order. Hidden ones are left out: on POSIX a name that starts
// with ".", on Windows the hidden or system attribute. Subfolders and
// regular files are told apart with symlinks followed; an MP3 file is one
// whose name ends in ".mp3" in any letter case. A symlink that cannot be
// followed counts as such a file: the read of it then says why it cannot be
// read. On Windows a link is a file or a folder by its own attributes.
struct FolderEntries {
    std::vector<std::string> subfolders;
    std::vector<std::string> mp3Files;
};

// Reads the folder at path folder to its end, in a single pass. Throws
// EInOutError with the mapped code when reading fails at any point, so that
// a folder is never taken as complete when it was not.
FolderEntries readFolder(const std::string &folder);

} // namespace talvino
