#pragma once

#include "browse/mp3_folder.h"

#include <string>

namespace talvino::posix {

// readFolder for the folder open as folderFd, which stays open; folder is
// its path, for the error code. Entering a folder reads it so, through the
// one descriptor it then changes into.
FolderEntries readFolderAt(int folderFd, const std::string &folder);

} // namespace talvino::posix
