#include "listfile/list_target.h"

#include "common/descriptor_posix.h"
#include "common/mp3_extension.h"
#include "common/open_path_posix.h"
#include "common/path.h"
#include "listfile/list_errors.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <linux/magic.h>
#include <optional>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

// Standard output ("-") and a name for an open descriptor (/dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N, or a symlink to one) mean that
// very descriptor, written where it points, so appending to a log keeps it.
// Only descriptors the program was given when it started count; any other
// (one the program opened itself) is refused, as is a descriptor open for
// reading only and a socket, unless the socket is a pipe's: an unnamed pair
// that carries nothing back (some shells make their pipes so). A regular
// file there is checked as a named one would be, by the name the system
// gives the descriptor.
//
// A file is replaced when its folder takes a new file and the file may be
// renamed over; where it may not (a folder the user may not write, a sticky
// folder and someone else's list) but the file itself may be written, as
// the shell's ">" would, it is written in place (overwriteFile); a list
// without write permission is refused. A device or FIFO must be writable.
// What the writer would be refused later is refused here, before any file
// is read: a file of the kernel's (proc, sysfs and their kind), which takes
// no list, and an append-only or immutable list or folder.

namespace talvino {

namespace {

// The descriptors open when the program started: only these are its
// caller's to name as a target. Kept in plain storage, filled before main
// runs, so that nothing Qt or a thread opens later is among them.
struct GivenDescriptors {
    int count = 0;
    int numbers[256] = {};
};
GivenDescriptors given;

void noteGiven(int fd)
{
    if (given.count < int(std::size(given.numbers)))
        given.numbers[given.count++] = fd;
}

__attribute__((constructor)) void recordGivenDescriptors()
{
    if (const posix::FolderStream open{::opendir("/proc/self/fd")}) {
        const int own = ::dirfd(open.get());
        while (const dirent *entry = ::readdir(open.get())) {
            char *end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == '\0' && fd != own && fd >= 0 && fd <= INT_MAX)
                noteGiven(int(fd));
        }
        return;
    }
    // No /proc: ask each number the caller is likely to have used.
    for (int fd = 0; fd < 1024; ++fd)
        if (::fcntl(fd, F_GETFD) != -1)
            noteGiven(fd);
}

bool givenAtStart(int fd)
{
    for (int i = 0; i < given.count; ++i)
        if (given.numbers[i] == fd)
            return true;
    return false;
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
    throw EFCreateError(path); // a loop of symlinks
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

// Whether a target file is one of the listed files: told by their
// identities where the folder read gave them, else by a stat of each.
class ListedFiles {
public:
    ListedFiles(const std::string &folder, const std::vector<std::string> &names)
        : folder_(&folder)
        , names_(&names)
    {}
    explicit ListedFiles(const FolderTree &tree)
        : tree_(&tree)
    {}

    bool contains(const struct stat &target) const
    {
        if (tree_ && tree_->identified)
            return std::binary_search(tree_->fileIdentities.begin(), tree_->fileIdentities.end(),
                                      FileIdentity(std::uint64_t(target.st_dev), std::uint64_t(target.st_ino)));
        if (tree_) {
            for (const TreeFolder &folder : tree_->folders)
                if (statsAny(target, folder.path, folder.mp3Files))
                    return true;
            return false;
        }
        return statsAny(target, *folder_, *names_);
    }

private:
    static bool statsAny(const struct stat &target, const std::string &folder, const std::vector<std::string> &names)
    {
        if (names.empty())
            return false;
        // Relative to the folder, as the files are read: also where the
        // folder's path is too long for a file's full path.
        const posix::Descriptor open(posix::openPath(folder, O_PATH | O_DIRECTORY));
        for (const std::string &name : names) {
            struct stat st {};
            const int found = open.get() >= 0 ? ::fstatat(open.get(), name.c_str(), &st, 0)
                                              : ::stat(joinPath(folder, name).c_str(), &st);
            if (found == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino)
                return true;
        }
        return false;
    }

    const std::string *folder_ = nullptr;
    const std::vector<std::string> *names_ = nullptr;
    const FolderTree *tree_ = nullptr;
};

// A socket that is a pipe's: an unnamed pair of local sockets from which
// nothing can come back, as some shells make their pipes. A connection to
// a server (the window's own X connection, say) is none.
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
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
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

// A file system of the kernel's: its files are settings and controls, and
// take no list (writing some of them changes the system).
bool isKernelFileSystem(const struct statfs &fs)
{
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC: return true;
    default: return false;
    }
}

void refuseKernelFile(const std::string &path, const std::string &given)
{
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) == 0 && isKernelFileSystem(fs))
        throw EFCreateError(given);
}

// Whether the file or folder is append-only or immutable (chattr +a, +i):
// nothing may replace, rename or shorten it, also not root.
bool isProtected(const std::string &path)
{
    struct statx attributes {};
    if (::statx(AT_FDCWD, path.c_str(), 0, 0, &attributes) != 0)
        return false;
    const std::uint64_t protection = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    return (attributes.stx_attributes & attributes.stx_attributes_mask & protection) != 0;
}

// Standard output or a named descriptor: written where it points.
ListTarget descriptorTarget(ListTarget target, int fd, const ListedFiles &listed)
{
    if (!givenAtStart(fd))
        throw EFCreateError(target.path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode))
        throw EFCreateError(target.path);
    if (S_ISREG(st.st_mode) && (hasMp3Extension(lastName(openingName(fd, st))) || listed.contains(st)))
        throw EMp3TargetError(target.path);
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

bool mayWrite(const std::string &path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Whether a new file can be made in folder: an unnamed one is made and
// dropped again, which leaves nothing behind. Where the file system makes
// no unnamed files, the folder's permissions tell.
bool folderTakesNewFile(const std::string &folder)
{
    if (posix::Descriptor(posix::safeOpen(folder.c_str(), O_TMPFILE | O_WRONLY)).get() >= 0)
        return true;
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
        return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    return false;
}

// A sticky folder (/tmp) lets only the owner of a file, of the folder, or
// root remove the file or rename another over it.
bool mayRenameOver(const struct stat &folder, const struct stat &file)
{
    const uid_t user = ::geteuid();
    return !(folder.st_mode & S_ISVTX) || user == 0 || user == folder.st_uid || user == file.st_uid;
}

// Whether the shell's ">" may open the file in its folder. Linux keeps
// anyone from opening, in a sticky folder that others may write, a file
// that belongs neither to them nor to the folder's owner, when
// fs.protected_regular says so: such a file may be a trap, not a list.
bool shellMayOpen(const struct stat &folder, const struct stat &file)
{
    const uid_t user = ::geteuid();
    if (!(folder.st_mode & S_ISVTX) || file.st_uid == user || file.st_uid == folder.st_uid)
        return true;
    int level = 0;
    if (FILE *setting = std::fopen("/proc/sys/fs/protected_regular", "re")) {
        if (std::fscanf(setting, "%d", &level) != 1)
            level = 0;
        std::fclose(setting);
    }
    return !((level >= 1 && (folder.st_mode & S_IWOTH)) || (level >= 2 && (folder.st_mode & S_IWGRP)));
}

// An existing list: replaced whole where the folder allows it, else written
// in place where the shell's ">" could write it, else refused.
void decideExistingFile(ListTarget &target, const struct stat &file)
{
    // A list without any write permission is never written, also not by
    // root, who may write anything.
    if ((file.st_mode & 0222) == 0 || !mayWrite(target.filePath) || isProtected(target.filePath))
        throw EFCreateError(target.path);
    refuseKernelFile(target.filePath, target.path);
    const std::string folder = folderOf(target.filePath);
    struct stat folderStat {};
    if (::stat(folder.c_str(), &folderStat) != 0)
        throw EFCreateError(target.path);
    // An append-only or immutable folder lets nothing be renamed over.
    if (mayRenameOver(folderStat, file) && !isProtected(folder) && folderTakesNewFile(folder)) {
        target.kind = ListTargetKind::replaceFile;
        return;
    }
    if (!shellMayOpen(folderStat, file))
        throw EFCreateError(target.path);
    target.kind = ListTargetKind::overwriteFile;
    target.device = std::uint64_t(file.st_dev);
    target.inode = std::uint64_t(file.st_ino);
}

ListTarget checkTarget(const std::string &path, const ListedFiles &listed)
{
    ListTarget target;
    target.path = path;
    if (path == "-") {
        target.kind = ListTargetKind::standardOutput;
        return descriptorTarget(std::move(target), STDOUT_FILENO, listed);
    }
    if (path.empty())
        throw EFCreateError(path);
    if (hasMp3Extension(lastName(path)))
        throw EMp3TargetError(path);

    if (const int fd = descriptorOnTheWay(path); fd >= 0) {
        target.kind = ListTargetKind::openDescriptor;
        return descriptorTarget(std::move(target), fd, listed);
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
            // A device or FIFO is written into: replacing it would destroy it.
            if (!mayWrite(path))
                throw EFCreateError(path);
            refuseKernelFile(path, path);
            target.kind = ListTargetKind::writeInto;
            target.filePath = path;
            return target;
        }
        if (!S_ISREG(st.st_mode))
            throw EFCreateError(path);
        target.filePath = followLinks(path);
        if (hasMp3Extension(lastName(target.filePath)) || listed.contains(st))
            throw EMp3TargetError(path);
        decideExistingFile(target, st);
        return target;
    }
    if (errno != ENOENT)
        throw EFCreateError(path);
    // A new file, possibly behind a dangling symlink.
    target.filePath = followLinks(path);
    if (hasMp3Extension(lastName(target.filePath)))
        throw EMp3TargetError(path);
    // The temporary file is renamed to the new name: a folder that lets
    // nothing be renamed in it takes no new list either.
    const std::string newFolder = folderOf(target.filePath);
    refuseKernelFile(newFolder, path);
    if (isProtected(newFolder) || !folderTakesNewFile(newFolder))
        throw EFCreateError(path);
    return target;
}

} // namespace

ListTarget checkListTarget(const std::string &path, const std::string &folder, const std::vector<std::string> &names)
{
    return checkTarget(path, ListedFiles(folder, names));
}

ListTarget checkListTarget(const std::string &path, const FolderTree &listed)
{
    return checkTarget(path, ListedFiles(listed));
}

} // namespace talvino
