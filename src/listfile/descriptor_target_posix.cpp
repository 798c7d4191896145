#include "listfile/descriptor_target_posix.h"

#include "common/mp3_extension.h"
#include "common/path.h"
#include "listfile/given_descriptors_posix.h"
#include "listfile/kernel_files_posix.h"
#include "listfile/list_errors.h"
#include "listfile/other_names_posix.h"
#include "listfile/pipe_socket_posix.h"
#include "listfile/symlink_walk_posix.h"

#include <climits>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace talvino {

namespace {

// The descriptor a path names directly, or -1.
int namedDescriptor(const std::string &path)
{
    if (path == "/dev/stdin")
        return 0;
    if (path == "/dev/stdout")
        return 1;
    if (path == "/dev/stderr")
        return 2;
    std::string_view rest = path;
    const std::string ownProcess = "/proc/" + std::to_string(::getpid()) + "/fd/";
    bool matched = false;
    for (const std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
                                          std::string_view("/proc/thread-self/fd/"), std::string_view(ownProcess)}) {
        if (rest.substr(0, prefix.size()) == prefix) {
            rest.remove_prefix(prefix.size());
            matched = true;
            break;
        }
    }
    if (!matched || rest.empty() || rest.size() > 9 || rest.find_first_not_of("0123456789") != std::string_view::npos)
        return -1;
    return std::stoi(std::string(rest));
}

// The name the system gives an open descriptor's file.
std::string descriptorFileName(int fd)
{
    std::string name(PATH_MAX, '\0');
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name.data(), name.size());
    name.resize(length > 0 ? std::size_t(length) : 0);
    return name;
}

// The name an open regular file was opened by. The system appends
// " (deleted)" to a name that no longer names the file (another hard link
// may keep it); a file may also really be named so. The name is taken as
// it is where it still names this very file, else without that ending.
std::string openingName(int fd, const struct stat &file)
{
    std::string name = descriptorFileName(fd);
    struct stat named {};
    if (::stat(name.c_str(), &named) == 0 && named.st_dev == file.st_dev && named.st_ino == file.st_ino)
        return name;
    constexpr std::string_view deleted = " (deleted)";
    if (std::string_view(name).ends_with(deleted))
        name.resize(name.size() - deleted.size());
    return name;
}

} // namespace

int descriptorOnTheWay(const std::string &path)
{
    int fd = -1;
    walkLinks(path, [&fd](const std::string &current) {
        fd = namedDescriptor(current);
        return fd >= 0;
    });
    return fd;
}

ListTarget descriptorTarget(ListTarget target, int fd, const ListedFiles &listed)
{
    if (!givenAtStart(fd))
        throw EFCreateError(target.path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode))
        throw EFCreateError(target.path);
    if (S_ISREG(st.st_mode)) {
        if (hasMp3Extension(lastName(openingName(fd, st))) || isListedFile(listed, st))
            throw EMp3TargetError(target.path);
        // Written into where it points, a file with other names would
        // change under each of them.
        if (otherNames(fd, st, target.path).hardLinks)
            throw EFCreateError(target.path);
    }
    struct statfs fs {};
    if (::fstatfs(fd, &fs) == 0 && isKernelFileSystem(fs))
        throw EFCreateError(target.path);
    if (S_ISSOCK(st.st_mode) && !isPipeSocket(fd))
        throw EFCreateError(target.path);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
        throw EFCreateError(target.path);
    target.descriptor = fd;
    target.filePath = target.path;
    return target;
}

} // namespace talvino
