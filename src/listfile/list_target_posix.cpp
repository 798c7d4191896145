#include "listfile/list_target.h"

#include "browse/folder_path.h"
#include "listfile/list_errors.h"

#include <cerrno>
#include <climits>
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

// Follows the symlinks that path names, also a dangling last one, to the
// file that is really written. Folders on the way stay as they are.
std::string followLinks(const std::string &path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length < 0 || std::size_t(length) >= link.size())
            throw EFCreateError(path);
        link.resize(std::size_t(length));
        current = link.front() == '/' ? link : JoinPath(folderOf(current), link);
    }
    throw EFCreateError(path);  // a loop of symlinks
}

bool isListedFile(const struct stat &target, const std::string &folder, const std::vector<std::string> &names)
{
    std::string path;
    for (const std::string &name : names) {
        path = JoinPath(folder, name);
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
