/*
 * Lists a folder in a single search and sorts its entries into subfolders and MP3 files.
 * Attributes decide first and the name's ending only afterwards, so a folder called "x.mp3" counts
 * as a subfolder. A search that breaks off midway yields only its error number, never a partial
 * list.
 */
#include "folder_listing_win.h"

#include "current_directory_win.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace talvino {

bool hasMp3ExtensionWin(const std::wstring &name)
{
    constexpr std::wstring_view extension = L".mp3";
    if (name.size() < extension.size())
        return false;
    // The last four characters are compared, with only A to Z folded: "Song.MP3" matches, and so
    // does a name that is just ".mp3".
    const std::wstring_view tail = std::wstring_view(name).substr(name.size() - extension.size());
    for (std::size_t i = 0; i < extension.size(); ++i) {
        const wchar_t c = tail[i];
        const wchar_t lower = (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c;
        if (lower != extension[i])
            return false;
    }
    return true;
}

FolderEntriesWin readFolderWin(const std::wstring &folder)
{
    FolderEntriesWin entries;
    // "C:\" gives "C:\*" and "C:\Musik" gives "C:\Musik\*".
    const std::wstring pattern = joinPathWin(folder, L"*");
    WIN32_FIND_DATAW found;
    // The basic information level skips the 8.3 names nobody here needs;
    // the large fetch makes big folders take fewer round trips.
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A drive root has no "." entry, so an empty root has no entry at all.
        if (error != ERROR_FILE_NOT_FOUND)
            entries.error = error;
        return entries;
    }
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            entries.subfolders.emplace_back(name);
        else if (hasMp3ExtensionWin(found.cFileName))
            entries.mp3Files.emplace_back(name);
    } while (FindNextFileW(search, &found));
    // Taken before FindClose, which could overwrite the error number. The normal end of a search
    // also arrives as an error, ERROR_NO_MORE_FILES.
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        entries = FolderEntriesWin();
        entries.error = error;
    }
    return entries;
}

} // namespace talvino
