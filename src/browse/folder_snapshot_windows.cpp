#include "browse/folder_snapshot.h"

#include "browse/folder_path.h"
#include "browse/mp3_folder.h"
#include "browse/name_order.h"
#include "common/io_error.h"
#include "platform/windows/win32.h"

namespace talvino {

namespace {

// Makes folder the working directory. 0, or the Windows error number (2, 3,
// 5, 21, ...) when it cannot be entered; the working directory then stays.
// The folder goes as it is, not in its long form: the working directory is
// what the system reports back and hands to other programs, and Windows
// allows one past 260 characters only to a program that declares itself
// long-path aware (the programs' manifest does), on a system that allows
// long paths; elsewhere it refuses with 206, and the folder is not entered.
// Only a folder whose plain path Windows would cut ("Album.", "Live ") goes
// in the long form, the one way to reach it.
DWORD changeDirectory(const std::wstring &folder)
{
    const windows::NoDiskPrompt noPrompt;
    const std::wstring path = windows::hasTrimmedName(folder) ? windows::longPath(folder) : folder;
    return SetCurrentDirectoryW(path.c_str()) ? 0 : GetLastError();
}

} // namespace

FolderSnapshot enterFolder(const std::string &folder, const NameOrder &order)
{
    if (folder.empty())
        throw EInOutError(iocode::PathNotFound);

    FolderSnapshot snapshot;
    FolderEntries entries = readFolder(folder);
    order.sort(entries.subfolders);
    order.sort(entries.mp3Files);
    snapshot.subfolders = std::move(entries.subfolders);
    snapshot.mp3Files = std::move(entries.mp3Files);

    // The way back, should the system not tell where we are afterwards.
    std::wstring previous;
    const bool previousKnown = windows::systemText(GetCurrentDirectoryW, previous);
    if (const DWORD error = changeDirectory(windows::toUtf16(folder)))
        throw EInOutError(int(error));
    try {
        snapshot.folder = currentDirectory();
    } catch (...) {
        if (previousKnown)
            changeDirectory(previous);
        throw;
    }
    return snapshot;
}

} // namespace talvino
