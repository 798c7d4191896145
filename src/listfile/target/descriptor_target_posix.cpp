#include "listfile/target/target_checks.h"

#include "common/descriptor_posix.h"
#include "common/mp3_extension.h"
#include "common/path.h"
#include "listfile/list_errors.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace talvino {

// The descriptors open when the program started: only such a descriptor is
// its caller's (a shell's redirection) to name as a list's target, not one
// the program, Qt or a thread opened later. They are noted before main
// runs, by a constructor of this file's, which every program that checks a
// target has: descriptorTarget lives here. Written once there, before any
// thread of the program runs, and only read afterwards, they need no lock.
namespace {

std::vector<int> &givenDescriptors()
{
    static std::vector<int> given;
    return given;
}

__attribute__((constructor)) void recordGivenDescriptors()
{
    // Short of memory before main: none counts as given, so that every
    // named descriptor is refused rather than one taken that was not.
    try {
        std::vector<int> &given = givenDescriptors();
        if (const posix::FolderStream open{::opendir("/proc/self/fd")}) {
            const int own = ::dirfd(open.get());
            while (const dirent *entry = ::readdir(open.get())) {
                char *end = nullptr;
                const long fd = std::strtol(entry->d_name, &end, 10);
                if (end != entry->d_name && *end == '\0' && fd != own && fd >= 0 && fd <= INT_MAX)
                    given.push_back(int(fd));
            }
        } else {
            // No /proc: ask each number the caller is likely to have used.
            for (int fd = 0; fd < 1024; ++fd)
                if (::fcntl(fd, F_GETFD) != -1)
                    given.push_back(fd);
        }
        std::sort(given.begin(), given.end());
    } catch (...) {
        givenDescriptors().clear();
    }
}

bool givenAtStart(int fd)
{
    const std::vector<int> &given = givenDescriptors();
    return std::binary_search(given.begin(), given.end(), fd);
}

// Whether the socket open as fd is a pipe's: an unnamed pair of local
// sockets from which nothing can come back, as some shells make their
// pipes. A connection to a server (the window's own X connection, say) is
// none.
bool isPipeSocket(int fd)
{
    int type = 0;
    socklen_t size = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM)
        return false;
    for (const auto name : {::getsockname, ::getpeername}) {
        sockaddr_storage address{};
        size = sizeof address;
        if (name(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0 || address.ss_family != AF_UNIX
            || size > sizeof(sa_family_t))
            return false;
    }
    // Nothing can come back: a read finds the end at once.
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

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

// The name the system gives an open descriptor's file; empty when it gives
// none. A file deeper than PATH_MAX has a longer name: a name that fills
// the room is asked again with more, never taken cut short (its ".mp3"
// would be lost).
std::string descriptorFileName(int fd)
{
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    for (std::size_t room = PATH_MAX;; room *= 2) {
        std::string name(room, '\0');
        const ssize_t length = ::readlink(link.c_str(), name.data(), name.size());
        if (length <= 0)
            return {};
        if (std::size_t(length) < name.size()) {
            name.resize(std::size_t(length));
            return name;
        }
    }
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

// Whether the regular file open as fd, whose stat is file, is an MP3 to
// the rule: by the name the system gives it, by another name it has or, where
// it has one, by its bytes (otherNames). A mount whose source the system does
// not tell counts as one, as it does for a list.
bool isMp3Descriptor(int fd, const struct stat &file, const std::string &path)
{
    if (hasMp3Extension(lastName(openingName(fd, file))))
        return true;
    try {
        otherNames(fd, file, path);
    } catch (const EMp3TargetError &) {
        return true;
    } catch (const EFCreateError &) {
        return true;
    }
    return false;
}

} // namespace

bool standardErrorIsMp3()
{
    static const bool mp3 = [] {
        struct stat st {};
        return ::fstat(STDERR_FILENO, &st) == 0 && S_ISREG(st.st_mode)
               && isMp3Descriptor(STDERR_FILENO, st, "/dev/stderr");
    }();
    return mp3;
}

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
        throw EFCreateError(target.path, cause::NotGivenDescriptor);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw EFCreateError(target.path, errno);
    if (S_ISDIR(st.st_mode))
        throw EFCreateError(target.path, cause::Folder);
    if (S_ISBLK(st.st_mode))
        throw EFCreateError(target.path, cause::BlockDevice);
    // Standard error that was an MP3 at start is the null device now, and
    // still refused as that MP3.
    if (fd == STDERR_FILENO && standardErrorIsMp3())
        throw EMp3TargetError(target.path);
    if (S_ISREG(st.st_mode)) {
        if (hasMp3Extension(lastName(openingName(fd, st))) || isListedFile(listed, st))
            throw EMp3TargetError(target.path);
        // Written into where it points, a file with other names would
        // change under each of them.
        if (otherNames(fd, st, target.path).hardLinks)
            throw EFCreateError(target.path, cause::OtherNames);
    }
    struct statfs fs {};
    if (::fstatfs(fd, &fs) == 0 && isKernelFileSystem(fs))
        throw EFCreateError(target.path, cause::KernelFile);
    if (S_ISSOCK(st.st_mode) && !isPipeSocket(fd))
        throw EFCreateError(target.path, cause::Socket);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        throw EFCreateError(target.path, errno);
    if ((flags & O_ACCMODE) == O_RDONLY)
        throw EFCreateError(target.path, cause::ReadOnlyDescriptor);
    target.descriptor = fd;
    target.filePath = target.path;
    return target;
}

} // namespace talvino
