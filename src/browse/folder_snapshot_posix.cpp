#include "browse/folder_snapshot.h"

#include "browse/folder_path.h"
#include "browse/mp3_folder_posix.h"
#include "browse/name_order.h"
#include "common/descriptor_posix.h"
#include "common/io_error.h"
#include "common/io_error_posix.h"
#include "common/open_path_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace talvino {

FolderSnapshot enterFolder(const std::string &folder, const NameOrder &order)
{
    if (folder.empty())
        throw EInOutError(iocode::PathNotFound);
    const posix::Descriptor target(posix::openPath(folder, O_RDONLY | O_DIRECTORY));
    if (target.get() < 0)
        throw EInOutError(posix::ioCodeFromErrno(errno, folder));

    FolderSnapshot snapshot;
    FolderEntries entries = posix::readFolderAt(target.get(), folder);
    order.sort(entries.subfolders);
    order.sort(entries.mp3Files);
    snapshot.subfolders = std::move(entries.subfolders);
    snapshot.mp3Files = std::move(entries.mp3Files);

    // The way back, should the system not tell where we are afterwards.
    const posix::Descriptor previous(posix::safeOpen(".", O_PATH | O_DIRECTORY));
    if (::fchdir(target.get()) != 0)
        throw EInOutError(posix::ioCodeFromErrno(errno, folder));
    try {
        snapshot.folder = currentDirectory();
    } catch (...) {
        if (previous.get() >= 0 && ::fchdir(previous.get()) != 0) {
            // Nowhere to go back to; the error below is reported all the same.
        }
        throw;
    }
    return snapshot;
}

} // namespace talvino
