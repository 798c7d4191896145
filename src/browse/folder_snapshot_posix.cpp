#include "browse/folder_snapshot.h"

#include "browse/folder_path.h"
#include "browse/mp3_folder.h"
#include "browse/name_order.h"
#include "common/descriptor_posix.h"
#include "common/io_error.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace talvino {

namespace {

int openDirectory(const std::string &folder, int flags)
{
    int fd;
    do
        fd = ::open(folder.c_str(), flags | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

FolderSnapshot enterFolder(const std::string &folder, const NameOrder &order)
{
    if (folder.empty())
        throw EInOutError(iocode::PathNotFound);
    const Descriptor target(openDirectory(folder, O_RDONLY));
    if (target.get() < 0)
        throw EInOutError(ioCodeFromErrno(errno, folder));

    FolderSnapshot snapshot;
    FolderEntries entries = readFolderAt(target.get(), folder);
    order.sort(entries.subfolders);
    order.sort(entries.mp3Files);
    snapshot.subfolders = std::move(entries.subfolders);
    snapshot.mp3Files = std::move(entries.mp3Files);

    // The way back, should the system not tell where we are afterwards.
    const Descriptor previous(openDirectory(".", O_PATH));
    if (::fchdir(target.get()) != 0)
        throw EInOutError(ioCodeFromErrno(errno, folder));
    try {
        snapshot.directory = currentDirectory();
    } catch (...) {
        if (previous.get() >= 0 && ::fchdir(previous.get()) != 0) {
            // Nowhere to go back to; the error below is reported all the same.
        }
        throw;
    }
    return snapshot;
}

} // namespace talvino
