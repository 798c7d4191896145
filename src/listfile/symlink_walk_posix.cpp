#include "listfile/symlink_walk_posix.h"

#include "common/path.h"
#include "listfile/list_errors.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace talvino {

namespace {

// At most this many symlinks are followed, as the system itself does.
constexpr int MaxLinkHops = 40;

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

} // namespace

std::optional<std::string> walkLinks(const std::string &path, const std::function<bool(const std::string &)> &stop)
{
    std::string current = path;
    for (int hops = 0; hops < MaxLinkHops; ++hops) {
        if (stop(current))
            return current;
        std::optional<std::string> next = linkTarget(current, path);
        if (!next)
            return current;
        current = std::move(*next);
    }
    return std::nullopt;
}

std::string followLinks(const std::string &path)
{
    if (std::optional<std::string> file = walkLinks(path, [](const std::string &) { return false; }))
        return *file;
    throw EFCreateError(path); // a loop of symlinks
}

} // namespace talvino
