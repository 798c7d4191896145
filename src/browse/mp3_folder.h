#pragma once

#include "common/mp3_extension.h"

#include <string>
#include <string_view>
#include <vector>

namespace talvino {

// True when a file name is listed: it ends in ".mp3" in any letter case and
// is not hidden (does not start with "."). On Windows hidden is the hidden
// or system attribute instead, and the listing applies that rule itself.
bool isListedMp3Name(std::string_view name);

// The names of the regular files (symlinks followed) in folder that
// isListedMp3Name accepts, exactly as stored, in no particular order. A
// symlink that cannot be followed counts as such a file: the read of it
// then says why it cannot be read. On Windows a link is a file or a folder
// by its own attributes.
// A folder that cannot be read to its end gives no names, and its errno in
// *error when error is given (on Windows the system's error number).
std::vector<std::string> listMp3Files(const std::string &folder, int *error = nullptr);

// The subfolders (symlinks followed, hidden ones left out) and the MP3
// files as listMp3Files has them, from a single pass over the folder, in no
// particular order.
struct FolderEntries {
    std::vector<std::string> subfolders;
    std::vector<std::string> mp3Files;
};

// Reads the folder at path folder to its end. Throws EInOutError with the
// mapped code when reading fails at any point, so that a folder is never
// taken as complete when it was not.
FolderEntries readFolder(const std::string &folder);

} // namespace talvino
