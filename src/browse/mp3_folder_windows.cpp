#include "browse/mp3_folder.h"

#include "common/io_error.h"
#include "common/mp3_extension.h"
#include "common/path.h"
#include "platform/windows/win32.h"

#include <memory>

namespace talvino {

namespace {

// One pass over folder, adding its subfolders and MP3 files to entries as
// UTF-8. Hidden on Windows is the hidden or the system attribute, not a
// leading "."; the entries "." and ".." are left out too. Returns 0, or the
// Windows error number that stopped the search, which leaves entries empty:
// a folder read only in part would look complete.
DWORD readEntries(const std::string &folder, FolderEntries &entries)
{
    const std::wstring pattern = windows::longPath(joinPath(folder, "*"));
    // A drive without its medium fails with 21 (not ready), not in the
    // system's "insert a disk" box.
    const windows::NoDiskPrompt noPrompt;
    WIN32_FIND_DATAW found;
    // The basic information level skips the 8.3 names nobody here needs;
    // the large fetch makes big folders take fewer round trips.
    const HANDLE first = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                          FIND_FIRST_EX_LARGE_FETCH);
    if (first == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A drive root has no "." entry, so an empty root has no entry at all.
        if (error == ERROR_FILE_NOT_FOUND)
            return 0;
        // A file is no folder: said so, not as a name the search cannot take.
        const DWORD attributes = GetFileAttributesW(windows::longPath(folder).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return ERROR_DIRECTORY;
        return error;
    }
    const std::unique_ptr<void, decltype(&FindClose)> search(first, &FindClose);
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            entries.subfolders.push_back(windows::toUtf8(name));
        else if (hasMp3Extension(name))
            entries.mp3Files.push_back(windows::toUtf8(name));
    } while (FindNextFileW(search.get(), &found));
    const DWORD error = GetLastError();
    if (error == ERROR_NO_MORE_FILES)
        return 0;
    entries = FolderEntries();
    return error;
}

} // namespace

FolderEntries readFolder(const std::string &folder)
{
    if (folder.empty())
        throw EInOutError(iocode::PathNotFound);
    FolderEntries entries;
    if (const DWORD error = readEntries(folder, entries))
        throw EInOutError(int(error));
    return entries;
}

} // namespace talvino
