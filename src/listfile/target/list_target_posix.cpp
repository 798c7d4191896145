#include "listfile/target/target_checks.h"

#include "common/descriptor_posix.h"
#include "common/mp3_extension.h"
#include "common/open_path_posix.h"
#include "common/path.h"
#include "listfile/list_errors.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <linux/magic.h>
#include <memory>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

// Standard output ("-") and a name for an open descriptor (/dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N, or a symlink to one) mean that
// very descriptor (descriptor_target_posix.cpp).
//
// A file is replaced when its folder takes a new file and the file may be
// renamed over; where it may not (a folder the user may not write, a sticky
// folder and someone else's list) but the file itself may be written, as
// the shell's ">" would, it is written in place (overwriteFile); a list
// without write permission is refused. A list that is an MP3 by a name the
// target does not show (a hard link, a bind mount) is refused as an MP3
// (other_names_posix.cpp). A device or FIFO must be writable.
// What the writer would be refused later is refused here, before any file
// is read: a file of the kernel's (proc, sysfs and their kind), which takes
// no list, and an append-only or immutable list or folder.

namespace talvino {

// What the user may do with a list and its folder.

bool mayWrite(const std::string &path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

int readOnlyCause(const std::string &path, const struct stat &file)
{
    if ((file.st_mode & 0222) == 0)
        return cause::ReadOnlyFile;
    return mayWrite(path) ? cause::None : errno;
}

bool isProtected(const std::string &path)
{
    struct statx attributes {};
    if (::statx(AT_FDCWD, path.c_str(), 0, 0, &attributes) != 0)
        return false;
    const std::uint64_t protection = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    return (attributes.stx_attributes & attributes.stx_attributes_mask & protection) != 0;
}

int newFileCause(const std::string &folder)
{
    if (posix::Descriptor(posix::safeOpen(folder.c_str(), O_TMPFILE | O_WRONLY)).get() >= 0)
        return cause::None;
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
        return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? cause::None : errno;
    return errno;
}

bool mayRenameOver(const struct stat &folder, const struct stat &file)
{
    const uid_t user = ::geteuid();
    return !(folder.st_mode & S_ISVTX) || user == 0 || user == folder.st_uid || user == file.st_uid;
}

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

// Files of the kernel's.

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
        throw EFCreateError(given, cause::KernelFile);
}

// Symlinks, followed one at a time.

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
    if (length < 0)
        throw EFCreateError(path, errno);
    // A link as long as the room may have been cut short: never followed so.
    if (length == 0 || std::size_t(length) >= link.size())
        throw EFCreateError(path, ENAMETOOLONG);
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
    throw EFCreateError(path, ELOOP);
}

// The rule for named targets.

namespace {

// The other names of the existing regular file at target.filePath, whose
// stat is file (otherNames): asked of the file itself, opened without
// waiting, so that a list swapped for a FIFO meanwhile cannot hold the
// program.
OtherNames otherNamesOf(const ListTarget &target, const struct stat &file)
{
    posix::Descriptor open(posix::openPath(target.filePath, O_RDONLY | O_NOCTTY | O_NONBLOCK));
    if (open.get() < 0)
        open.reset(posix::openPath(target.filePath, O_PATH));
    struct stat opened {};
    if (open.get() < 0 || ::fstat(open.get(), &opened) != 0)
        throw EFCreateError(target.path, errno);
    if (opened.st_dev != file.st_dev || opened.st_ino != file.st_ino)
        throw EFCreateError(target.path, cause::Changed);
    return otherNames(open.get(), opened, target.path);
}

// An existing list: replaced whole where the folder allows it, else written
// in place where the shell's ">" could write it, else refused. A file with
// other names than the target's is replaced, which leaves them as they
// were, or refused: written in place, each of them would change, and any
// of them may be an MP3's. A file mounted over the name is only ever
// written into, as nothing can be renamed over it.
void decideExistingFile(ListTarget &target, const struct stat &file)
{
    if (const int readOnly = readOnlyCause(target.filePath, file))
        throw EFCreateError(target.path, readOnly);
    if (isProtected(target.filePath))
        throw EFCreateError(target.path, cause::AppendOnlyOrImmutable);
    refuseKernelFile(target.filePath, target.path);
    const OtherNames names = otherNamesOf(target, file);
    const std::string folder = folderOf(target.filePath);
    struct stat folderStat {};
    if (::stat(folder.c_str(), &folderStat) != 0)
        throw EFCreateError(target.path, errno);
    // An append-only or immutable folder lets nothing be renamed over.
    if (!names.mounted && mayRenameOver(folderStat, file) && !isProtected(folder) && newFileCause(folder) == 0) {
        target.kind = ListTargetKind::replaceFile;
        return;
    }
    if (names.hardLinks)
        throw EFCreateError(target.path, cause::OtherNames);
    if (!shellMayOpen(folderStat, file))
        throw EFCreateError(target.path, EACCES);
    target.kind = ListTargetKind::overwriteFile;
    target.device = std::uint64_t(file.st_dev);
    target.inode = std::uint64_t(file.st_ino);
}

// The target's path as one call takes it: the path itself where it fits
// within PATH_MAX; else its folder, opened piece by piece as a folder that
// deep is read, kept open in target and named through /proc/self/fd, with
// the list's name in it.
std::string reachable(ListTarget &target)
{
    const std::string &path = target.path;
    if (path.size() < PATH_MAX)
        return path;
    posix::Descriptor opened(posix::openPath(folderOf(path), O_PATH | O_DIRECTORY));
    if (opened.get() < 0)
        throw EFCreateError(path, errno);
    auto folder = std::make_shared<posix::Descriptor>(opened.release());
    std::string inFolder = "/proc/self/fd/" + std::to_string(folder->get()) + '/' + std::string(lastName(path));
    target.held = std::move(folder);
    return inFolder;
}

// The file path really names, every symlink followed; a failure names the
// target as given.
std::string followLinksOf(const std::string &path, const std::string &given)
{
    try {
        return followLinks(path);
    } catch (const EFCreateError &e) {
        throw EFCreateError(given, e.causeCode());
    }
}

} // namespace

ListTarget checkStandardOutput(ListTarget target, const ListedFiles &listed)
{
    return descriptorTarget(std::move(target), STDOUT_FILENO, listed);
}

ListTarget checkNamedTarget(ListTarget target, const ListedFiles &listed)
{
    const std::string &given = target.path;
    const std::string path = reachable(target);
    if (const int fd = descriptorOnTheWay(path); fd >= 0) {
        target.kind = ListTargetKind::openDescriptor;
        return descriptorTarget(std::move(target), fd, listed);
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
            // A device or FIFO is written into: replacing it would destroy it.
            // One named as an MP3 is none to write, as a file so named.
            if (hasMp3Extension(lastName(followLinksOf(path, given))))
                throw EMp3TargetError(given);
            if (!mayWrite(path))
                throw EFCreateError(given, errno);
            refuseKernelFile(path, given);
            target.kind = ListTargetKind::writeInto;
            target.filePath = path;
            return target;
        }
        if (S_ISDIR(st.st_mode))
            throw EFCreateError(given, cause::Folder);
        if (S_ISSOCK(st.st_mode))
            throw EFCreateError(given, cause::Socket);
        if (!S_ISREG(st.st_mode))
            throw EFCreateError(given, cause::BlockDevice);
        target.filePath = followLinksOf(path, given);
        if (hasMp3Extension(lastName(target.filePath)) || isListedFile(listed, st))
            throw EMp3TargetError(given);
        decideExistingFile(target, st);
        return target;
    }
    if (errno != ENOENT)
        throw EFCreateError(given, errno);
    // A new file, possibly behind a dangling symlink.
    target.filePath = followLinksOf(path, given);
    if (hasMp3Extension(lastName(target.filePath)))
        throw EMp3TargetError(given);
    // The temporary file is renamed to the new name: a folder that lets
    // nothing be renamed in it takes no new list either.
    const std::string newFolder = folderOf(target.filePath);
    refuseKernelFile(newFolder, given);
    if (isProtected(newFolder))
        throw EFCreateError(given, cause::AppendOnlyOrImmutable);
    if (const int refused = newFileCause(newFolder))
        throw EFCreateError(given, refused);
    return target;
}

// Whether a target is one of the listed files.

namespace {

bool statsAny(const struct stat &target, const std::string &folder, const std::vector<std::string> &names)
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

} // namespace

// By the identities the folder read gave, where it gave them all: no listed
// file is looked at again. Else by a stat of each.
bool isListedFile(const ListedFiles &listed, const struct stat &target)
{
    if (const FolderTree *tree = listed.tree(); tree && tree->identified)
        return std::binary_search(tree->fileIdentities.begin(), tree->fileIdentities.end(),
                                  FileIdentity(std::uint64_t(target.st_dev), std::uint64_t(target.st_ino)));
    return listed.anyFolder([&](const std::string &folder, const std::vector<std::string> &names) {
        return statsAny(target, folder, names);
    });
}

} // namespace talvino
