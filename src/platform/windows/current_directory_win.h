#pragma once

#include <string>

namespace talvino {

// The working directory as Windows reports it: a drive root keeps its final
// "\" (C:\), every other folder has none (C:\Musik). error is 0 or the
// Windows error number of the failed query; path is empty then.
struct CurrentDirectoryWin {
    std::wstring path;
    unsigned long error = 0;
};
CurrentDirectoryWin currentDirectoryWin();

// Makes folder the working directory. Returns 0, or the Windows error number
// (2, 3, 5, 21, ...) when it cannot be entered; the working directory then
// stays as it was.
unsigned long changeDirectoryWin(const std::wstring &folder);

// The full path of name in folder: one "\" between them, none added when the
// folder already ends in "\" (a drive root such as C:\).
std::wstring joinPathWin(const std::wstring &folder, const std::wstring &name);

// True for the root of a drive (C:\) or of a network share (\\server\share\).
bool isRootPathWin(const std::wstring &path);

} // namespace talvino
