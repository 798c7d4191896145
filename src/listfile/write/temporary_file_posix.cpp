#include "listfile/write/temporary_file.h"

#include "common/interruption.h"
#include "common/path.h"
#include "listfile/list_errors.h"
#include "listfile/target/list_target.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace talvino {

ListFolder::ListFolder(const ListTarget &target)
{
    const std::string &file = target.filePath;
    base_ = lastName(file);
    // Room for the temporary name beside the list's own.
    if (file.size() + TemporaryNameExtra < PATH_MAX) {
        prefix_ = folderPart(file);
    } else {
        held_.reset(posix::safeOpen(folderOf(file).c_str(), O_PATH | O_DIRECTORY));
        if (held_.get() < 0)
            throw EFCreateError(target.path, errno);
    }
}

std::string ListFolder::temporaryName()
{
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", unsigned(random_()));
    // Built by append: GCC 12 at -O3 warns falsely about a concatenation.
    std::string hidden(1, '.');
    hidden.append(base_, 0, temporaryNames::NameKept);
    hidden.append(suffix);
    return name(hidden);
}

bool ListFolder::isTemporaryName(std::string_view name) const
{
    const std::string_view kept = std::string_view(base_).substr(0, temporaryNames::NameKept);
    if (name.size() != 1 + kept.size() + 9 || name.front() != '.' || name.substr(1, kept.size()) != kept
        || name[1 + kept.size()] != '.')
        return false;
    const std::string_view suffix = name.substr(2 + kept.size());
    return suffix.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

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

// Whether a file the process opened can later be given a name by its
// descriptor: by the descriptor itself, which takes CAP_DAC_READ_SEARCH
// (root has it), or by its entry in /proc, which a container or a chroot
// may lack.
bool canBeNamed(int fd)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct capabilities[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, capabilities) == 0
        && (capabilities[CAP_TO_INDEX(CAP_DAC_READ_SEARCH)].effective & CAP_TO_MASK(CAP_DAC_READ_SEARCH)))
        return true;
    return ::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) == 0;
}

} // namespace

TemporaryFile::TemporaryFile(ListFolder &folder, mode_t mode, const std::string &path)
    : folder_(folder)
{
    fd_.reset(posix::safeOpenAt(folder.at(), folder.self().c_str(), O_TMPFILE | O_WRONLY, mode));
    int error = errno;
    if (fd_.get() >= 0 && !canBeNamed(fd_.get()))
        fd_.reset(-1);
    // Locked from its start, so that no later write takes it for a leftover
    // once it has a name (removeLeftovers).
    if (fd_.get() >= 0)
        ::flock(fd_.get(), LOCK_EX);
    // Whatever kept the unnamed file from being made or named, a named
    // one is tried: what fails for both fails there.
    for (int attempt = 0; attempt < temporaryNames::Attempts && fd_.get() < 0; ++attempt) {
        const interruption::EndingHeld held;
        name_ = folder.temporaryName();
        const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY;
        fd_.reset(posix::safeOpenAt(folder.at(), name_.c_str(), flags, mode));
        error = errno;
        if (fd_.get() >= 0) {
            if (!lockNamed()) {
                // Taken for a leftover and removed before it was locked: the
                // name is no longer this file's.
                fd_.reset(-1);
                continue;
            }
            interruption::removeFileAt(folder.at(), name_.c_str());
        } else if (error != EEXIST)
            break;
    }
    if (fd_.get() < 0) {
        name_.clear();
        throw EFCreateError(path, error);
    }
}

TemporaryFile::~TemporaryFile()
{
    fd_.reset(-1);
    if (!name_.empty()) {
        const interruption::EndingHeld held;
        ::unlinkat(folder_.at(), name_.c_str(), 0);
        interruption::keepFile();
    }
}

void TemporaryFile::takeMetadataOf(const std::string &oldPath, const struct stat &old)
{
    const int fd = fd_.get();
    // Owner and group first: changing them may clear mode bits.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, uid_t(-1), old.st_gid) != 0) {
        // Not allowed: the writer owns the new file; mode and ACL are kept.
    }
    if (!copyAttributes(oldPath, fd))
        throw EWriteError(errno);
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
        // Refused: the mode it was made with stays, never more than the old.
    }
}

void TemporaryFile::write(std::string_view bytes)
{
    writeListBytes(fd_.get(), bytes);
}

// The file is flushed to disk and closed before it is renamed, as close()
// may report a write the system had deferred (NFS, CIFS, FUSE): the list is
// only replaced by a file known to be whole.
int TemporaryFile::commit()
{
    if (::fsync(fd_.get()) != 0)
        return errno;
    if (name_.empty())
        if (const int error = linkUnnamed())
            return error;
    // A second descriptor keeps the lock until the file has the list's
    // name; close() still reports what this one's flush found.
    const posix::Descriptor locked(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
    if (!fd_.close())
        return errno;
    {
        const interruption::EndingHeld held;
        if (::renameat(folder_.at(), name_.c_str(), folder_.at(), folder_.name(folder_.base()).c_str()) != 0)
            return errno;
        name_.clear();
        interruption::keepFile();
    }
    // The rename itself on disk; a failure here no longer loses anything.
    const posix::Descriptor synced(posix::safeOpenAt(folder_.at(), folder_.self().c_str(), O_RDONLY | O_DIRECTORY));
    if (synced.get() >= 0)
        ::fsync(synced.get());
    return 0;
}

// Locks the named file as it is made, waiting for a later write that may
// be looking at it as a possible leftover; false where that write removed
// it meanwhile. A medium without locks leaves it unlocked: no write then
// takes any file for a leftover.
bool TemporaryFile::lockNamed()
{
    if (::flock(fd_.get(), LOCK_EX) != 0)
        return true;
    struct stat own {};
    struct stat named {};
    return ::fstat(fd_.get(), &own) == 0 && own.st_nlink > 0
           && ::fstatat(folder_.at(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == own.st_dev
           && named.st_ino == own.st_ino;
}

// Gives the unnamed file a hidden name beside the list: 0, or the errno of
// the link that failed.
int TemporaryFile::linkUnnamed()
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    for (int attempt = 0; attempt < temporaryNames::Attempts; ++attempt) {
        const interruption::EndingHeld held;
        std::string name = folder_.temporaryName();
        // By the descriptor itself where the user may (root), else by
        // its name in /proc.
        int linked = ::linkat(fd_.get(), "", folder_.at(), name.c_str(), AT_EMPTY_PATH);
        if (linked != 0 && errno != EEXIST)
            linked = ::linkat(AT_FDCWD, self.c_str(), folder_.at(), name.c_str(), AT_SYMLINK_FOLLOW);
        if (linked == 0) {
            name_ = std::move(name);
            interruption::removeFileAt(folder_.at(), name_.c_str());
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

void removeLeftovers(ListFolder &folder, std::initializer_list<std::string_view> firstLines)
{
    const int listing = posix::safeOpenAt(folder.at(), folder.self().c_str(), O_RDONLY | O_DIRECTORY);
    if (listing < 0)
        return;
    std::vector<std::string> names;
    {
        const posix::FolderStream stream(::fdopendir(listing));
        if (!stream) {
            ::close(listing);
            return;
        }
        while (const dirent *entry = ::readdir(stream.get()))
            if (folder.isTemporaryName(entry->d_name))
                names.emplace_back(entry->d_name);
    }
    const uid_t user = ::geteuid();
    for (const std::string &name : names) {
        const std::string path = folder.name(name);
        const posix::Descriptor file(
                posix::safeOpenAt(folder.at(), path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        struct stat st {};
        if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user
            || st.st_nlink != 1 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // What an earlier write of this list had written of it, if anything.
        char start[256];
        const ssize_t got = ::pread(file.get(), start, sizeof start, 0);
        if (got < 0 || (got < ssize_t(sizeof start) && got != st.st_size))
            continue;
        const std::string_view written(start, std::size_t(got));
        if (std::none_of(firstLines.begin(), firstLines.end(), [written](std::string_view line) {
                const std::size_t common = std::min(written.size(), line.size());
                return written.substr(0, common) == line.substr(0, common);
            }))
            continue;
        struct stat named {};
        if (::fstatat(folder.at(), path.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev
            && named.st_ino == st.st_ino)
            ::unlinkat(folder.at(), path.c_str(), 0);
    }
}

} // namespace talvino
