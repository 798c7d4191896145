#pragma once

#include "tag/tag_block.h"

#include <string>

namespace talvino {

// A folder whose files' tails are read by name. On POSIX it is held open
// and each file is opened relative to it: every name listed in the folder
// can be read, however long the folder's path, and all of them come from
// the one folder that was opened. On Windows it is the folder's path.
class TagFolder {
public:
    // Opens folder. A folder that cannot be opened is no failure yet: each
    // read in it fails then as reading the file by its full path would.
    explicit TagFolder(const std::string &folder);
    ~TagFolder();
    TagFolder(const TagFolder &) = delete;
    TagFolder &operator=(const TagFolder &) = delete;

    // readTagBlock for the file name in the folder; name is one name, as
    // the folder lists it. Many threads may read at once.
    TagBlock readTagBlock(const std::string &name) const;

private:
    std::string folder_;
    int descriptor_ = -1; // POSIX: the open folder
    int openError_ = 0; // POSIX: why it could not be opened
};

} // namespace talvino
