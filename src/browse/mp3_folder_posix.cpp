#include "browse/mp3_folder_posix.h"

#include "browse/hidden_name_posix.h"
#include "common/descriptor_posix.h"
#include "common/io_error.h"
#include "common/io_error_posix.h"
#include "common/mp3_extension.h"
#include "common/open_path_posix.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace talvino {

namespace {

// What an entry's type is taken as: a symlink that cannot be followed
// (dangling, a loop, or through a folder the user may not search) is told
// apart from a regular file or folder by nothing the user can see, so it is
// neither: it is listed where its name says MP3, and reading it then fails
// with the system's reason, as for any file that cannot be read.
constexpr mode_t Unfollowable = S_IFLNK;

// Calls take(name, type) for every entry of the folder open as folderFd
// that is not hidden, where type is S_IFREG or S_IFDIR with symlinks
// followed, or Unfollowable; other entries (FIFOs, devices, sockets) are
// left out. Returns 0 once the folder has been read to its end, or the
// errno of the step that failed. folderFd stays open unless it is handed
// over, and then it is closed on every path.
template <class Take>
int forEachEntry(int folderFd, bool handOver, Take take)
{
    // The stream takes a descriptor: the one handed over, or else one of its
    // own, so that closing it leaves the caller's open. Not duplicating what
    // is handed over keeps one descriptor free under a small limit.
    posix::Descriptor owned(handOver ? folderFd : ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    const int fd = owned.get();
    if (fd < 0)
        return errno;
    const posix::FolderStream dir(::fdopendir(fd));
    if (!dir)
        return errno;
    owned.release(); // the stream closes it now
    // A duplicated descriptor shares the read position: start at the top.
    ::rewinddir(dir.get());
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir.get());
        if (!entry)
            return errno; // 0 at the end, else the failure midway
        const std::string_view name(entry->d_name);
        if (posix::isHiddenName(name))
            continue;
        mode_t type = 0;
        switch (entry->d_type) {
        case DT_REG: type = S_IFREG; break;
        case DT_DIR: type = S_IFDIR; break;
        case DT_LNK:
        case DT_UNKNOWN: {
            // Only here is a stat needed: the type of a symlink's target.
            struct stat st {};
            if (::fstatat(fd, entry->d_name, &st, 0) == 0)
                type = st.st_mode & S_IFMT;
            else if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = st.st_mode & S_IFMT; // a symlink that cannot be followed, or what replaced it
            break;
        }
        default: break;
        }
        if (type == S_IFREG || type == S_IFDIR || type == Unfollowable)
            take(name, type);
    }
}

FolderEntries readEntries(int folderFd, bool handOver, const std::string &folder)
{
    FolderEntries entries;
    const int failure = forEachEntry(folderFd, handOver, [&entries](std::string_view name, mode_t type) {
        if (type == S_IFDIR)
            entries.subfolders.emplace_back(name);
        else if (hasMp3Extension(name))
            entries.mp3Files.emplace_back(name);
    });
    if (failure != 0)
        throw EInOutError(posix::ioCodeFromErrno(failure, folder));
    return entries;
}

} // namespace

FolderEntries posix::readFolderAt(int folderFd, const std::string &folder)
{
    return readEntries(folderFd, false, folder);
}

FolderEntries readFolder(const std::string &folder)
{
    if (folder.empty())
        throw EInOutError(iocode::PathNotFound);
    const int fd = posix::openPath(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        throw EInOutError(posix::ioCodeFromErrno(errno, folder));
    return readEntries(fd, true, folder);
}

} // namespace talvino
