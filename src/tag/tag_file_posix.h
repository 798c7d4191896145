#pragma once

#include "tag/tag_block.h"

#include <string>

namespace talvino::posix {

// readTagBlock for the file name in the folder open as folderFd (AT_FDCWD:
// the working directory), opened relative to it: a name listed in a folder
// can be read whatever the length of the folder's path. name is one name
// of the folder, so that a missing file is one that is not there (code 2).
TagBlock readTagBlockAt(int folderFd, const std::string &name);

} // namespace talvino::posix
