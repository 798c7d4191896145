#include "listfile/list_target.h"

#include "browse/folder_path.h"
#include "browse/mp3_folder.h"
#include "listfile/list_errors.h"

#include <cerrno>
#include <climits>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace talvino {

namespace {

std::string baseName(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where the symlink at current points, as a path; nothing when current is
// not a symlink. An unreadable link refuses the target given as path.
std::optional<std::string> linkTarget(const std::string &current, const std::string &path)
{
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return std::nullopt;
    std::string link(PATH_MAX, '\0');
    const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
    if (length <= 0 || std::size_t(length) >= link.size())
        throw EFCreateError(path);
    link.resize(std::size_t(length));
    return link.front() == '/' ? link : joinPath(folderOf(current), link);
}

// At most this many symlinks are followed, as the system itself does.
constexpr int MaxLinkHops = 40;

// Follows the symlinks that path names, also a dangling last one, to the
// file that is really written. Folders on the way stay as they are.
std::string followLinks(const std::string &path)
{
    std::string current = path;
    for (int hops = 0; hops < MaxLinkHops; ++hops) {
        std::optional<std::string> next = linkTarget(current, path);
        if (!next)
            return current;
        current = std::move(*next);
    }
    throw EFCreateError(path);  // a loop of symlinks
}

// The descriptor a path names directly: /dev/stdin, /dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N or /proc/<this process>/fd/N.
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

// The descriptor the path or any symlink on its way names, or -1.
int descriptorOnTheWay(const std::string &path)
{
    std::string current = path;
    for (int hops = 0; hops < MaxLinkHops; ++hops) {
        if (const int fd = namedDescriptor(current); fd >= 0)
            return fd;
        std::optional<std::string> next = linkTarget(current, path);
        if (!next)
            return -1;
        current = std::move(*next);
    }
    return -1;
}

bool isListedFile(const struct stat &target, const std::string &folder, const std::vector<std::string> &names)
{
    std::string path;
    for (const std::string &name : names) {
        path = joinPath(folder, name);
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino)
            return true;
    }
    return false;
}

} // namespace

ListTarget checkListTarget(const std::string &path, const std::string &folder, const std::vector<std::string> &names)
{
    ListTarget target;
    target.path = path;
    if (path == "-") {
        target.kind = ListTargetKind::standardOutput;
        return target;
    }
    if (path.empty())
        throw EFCreateError(path);
    if (hasMp3Extension(baseName(path)))
        throw EMp3TargetError(path);

    struct stat st {};
    if (const int fd = descriptorOnTheWay(path); fd >= 0) {
        // Written where that descriptor already points, never replaced.
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode))
            throw EFCreateError(path);
        if (S_ISREG(st.st_mode)) {
            const std::string file = followLinks("/proc/self/fd/" + std::to_string(fd));
            if (hasMp3Extension(baseName(file)) || isListedFile(st, folder, names))
                throw EMp3TargetError(path);
        }
        target.kind = ListTargetKind::openDescriptor;
        target.descriptor = fd;
        target.filePath = path;
        return target;
    }
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
            // A device or FIFO is written into: replacing it would destroy it.
            target.kind = ListTargetKind::writeInto;
            target.filePath = path;
            return target;
        }
        if (!S_ISREG(st.st_mode))
            throw EFCreateError(path);
        target.filePath = followLinks(path);
        if (hasMp3Extension(baseName(target.filePath)) || isListedFile(st, folder, names))
            throw EMp3TargetError(path);
        return target;
    }
    if (errno != ENOENT)
        throw EFCreateError(path);
    // A new file, possibly behind a dangling symlink.
    target.filePath = followLinks(path);
    if (hasMp3Extension(baseName(target.filePath)))
        throw EMp3TargetError(path);
    return target;
}

} // namespace talvino
