#include "current_directory_win.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace talvino {

bool isRootPathWin(const std::wstring &path)
{
    if (path.size() == 3 && path[1] == L':' && path[2] == L'\\')
        return true;
    // \\server\share\ : two separators after the leading pair, the last one final.
    if (path.size() > 2 && path.compare(0, 2, L"\\\\") == 0 && path.back() == L'\\') {
        const std::size_t server = path.find(L'\\', 2);
        return server != std::wstring::npos && server + 1 < path.size() - 1
               && path.find(L'\\', server + 1) == path.size() - 1;
    }
    return false;
}

CurrentDirectoryWin currentDirectoryWin()
{
    CurrentDirectoryWin result;
    // The size may grow between the two calls when another thread changes
    // the directory; ask again until the text fits.
    DWORD needed = GetCurrentDirectoryW(0, nullptr);
    while (needed != 0) {
        std::wstring buffer(needed, L'\0');
        const DWORD length = GetCurrentDirectoryW(needed, buffer.data());
        if (length == 0)
            break;
        if (length < needed) {
            buffer.resize(length);
            if (buffer.size() > 1 && buffer.back() == L'\\' && !isRootPathWin(buffer))
                buffer.pop_back();
            result.path = std::move(buffer);
            return result;
        }
        needed = length;
    }
    result.error = GetLastError();
    return result;
}

unsigned long changeDirectoryWin(const std::wstring &folder)
{
    // A drive without a medium must fail with its error number rather than
    // stop the program in the system's "insert a disk" box.
    DWORD previousMode = 0;
    const bool modeSet = SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previousMode);
    const DWORD error = SetCurrentDirectoryW(folder.c_str()) ? 0 : GetLastError();
    if (modeSet)
        SetThreadErrorMode(previousMode, nullptr);
    return error;
}

std::wstring joinPathWin(const std::wstring &folder, const std::wstring &name)
{
    std::wstring path = folder;
    if (path.empty() || path.back() != L'\\')
        path += L'\\';
    path += name;
    return path;
}

} // namespace talvino
