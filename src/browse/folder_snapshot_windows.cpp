#include "browse/folder_snapshot.h"

#include "browse/folder_path.h"
#include "browse/mp3_folder.h"
#include "browse/name_order.h"
#include "current_directory_win.h"
#include "common/io_error.h"
#include "utf16.h"

namespace talvino {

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
    const CurrentDirectoryWin previous = currentDirectoryWin();
    if (const unsigned long error = changeDirectoryWin(toUtf16(folder)))
        throw EInOutError(int(error));
    try {
        snapshot.folder = currentDirectory();
    } catch (...) {
        if (previous.error == 0)
            changeDirectoryWin(previous.path);
        throw;
    }
    return snapshot;
}

} // namespace talvino
