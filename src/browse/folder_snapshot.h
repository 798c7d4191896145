#pragma once

#include <string>
#include <vector>

namespace talvino {

class NameOrder;

// Everything the window shows of one folder, read at one moment: the folder
// as the system reports it, its subfolders and its MP3 files, both sorted.
struct FolderSnapshot {
    std::string folder;
    std::vector<std::string> subfolders;
    std::vector<std::string> mp3Files;
};

// Enters folder: reads and sorts everything first and makes it the working
// directory last, so that it either succeeds whole or changes nothing.
// A folder that can be entered but not read counts as one that cannot be
// entered. Throws EInOutError with the mapped code.
FolderSnapshot enterFolder(const std::string &folder, const NameOrder &order);

} // namespace talvino
