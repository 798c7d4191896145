#pragma once

#include <string>
#include <vector>

namespace talvino {

// One pass over a folder: its subfolders and its MP3 files (names ending in
// ".mp3" in any letter case), each name exactly as stored, in no particular
// order. Entries with the hidden or the system attribute, "." and ".." are
// left out. error is 0, or the Windows error number that stopped the search;
// then both lists are empty.
struct FolderEntriesWin {
    std::vector<std::wstring> subfolders;
    std::vector<std::wstring> mp3Files;
    unsigned long error = 0;
};

FolderEntriesWin readFolderWin(const std::wstring &folder);

// True for a file name that ends in ".mp3", in any letter case.
bool hasMp3ExtensionWin(const std::wstring &name);

} // namespace talvino
