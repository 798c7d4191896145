#include "listfile/file_metadata_posix.h"

#include "listfile/list_errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace talvino {

namespace {

// The names of the extended attributes in a list as listxattr gives it.
std::vector<std::string> attributeNames(const std::vector<char> &list)
{
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t length = std::strlen(list.data() + at);
        if (length > 0)
            names.emplace_back(list.data() + at, length);
        at += length + 1;
    }
    return names;
}

template <class Query>
bool readGrowing(std::vector<char> &into, Query query)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t needed = query(nullptr, 0);
        if (needed < 0)
            return false;
        into.resize(std::size_t(needed));
        const ssize_t got = query(into.data(), into.size());
        if (got >= 0) {
            into.resize(std::size_t(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

bool isAccessAcl(const std::string &name)
{
    return name == "system.posix_acl_access";
}

// Gives the new file the extended attributes of the old one (its ACL among
// them) and none it did not have, such as an ACL inherited from the
// folder. An ACL that cannot be set or removed fails it, since the list
// would then be open to others than before; of the others, what the user
// may not read or the system does not let set (a security label) is left.
bool copyAttributes(const std::string &oldPath, int fd)
{
    std::vector<char> list;
    std::vector<std::string> oldNames;
    if (readGrowing(list, [&](char *into, std::size_t size) { return ::listxattr(oldPath.c_str(), into, size); }))
        oldNames = attributeNames(list);
    else if (errno != ENOTSUP)
        return false;
    std::vector<std::string> newNames;
    if (readGrowing(list, [&](char *into, std::size_t size) { return ::flistxattr(fd, into, size); }))
        newNames = attributeNames(list);

    for (const std::string &name : newNames) {
        if (std::find(oldNames.begin(), oldNames.end(), name) != oldNames.end())
            continue;
        if (::fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA && isAccessAcl(name))
            return false;
    }
    std::vector<char> value;
    for (const std::string &name : oldNames) {
        if (!readGrowing(value, [&](char *into, std::size_t size) {
                return ::getxattr(oldPath.c_str(), name.c_str(), into, size);
            })) {
            if (errno == ENODATA || !isAccessAcl(name))
                continue;
            return false;
        }
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0
            && (isAccessAcl(name) || name.compare(0, 5, "user.") == 0))
            return false;
    }
    return true;
}

} // namespace

void copyMetadata(const std::string &oldPath, const struct stat &old, int fd)
{
    // Owner and group first: changing them may clear mode bits.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, uid_t(-1), old.st_gid) != 0) {
        // Not allowed: the writer owns the new file; mode and ACL are kept.
    }
    if (!copyAttributes(oldPath, fd))
        throw EWriteError();
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
        // Refused: the mode it was made with stays, never more than the old.
    }
}

} // namespace talvino
