#include "listfile/list_writer.h"

#include "common/descriptor_posix.h"
#include "common/interruption.h"
#include "common/path.h"
#include "common/signals_posix.h"
#include "listfile/list_errors.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <random>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A replacement goes to a temporary file in the same folder, unnamed where
// the file system allows it. It starts with the old file's permissions at
// most, so that it is never open to more users than the old file, and gets
// the old file's owner and group (as far as the user may set them;
// otherwise the writer owns it), extended attributes and ACL, and mode, as
// far as the medium keeps them; it is flushed to disk, closed, and only
// then renamed over the file. A FIFO waits a few seconds for a reader and
// is refused without one.

namespace talvino {

namespace {

// 0 when every byte was written, else the errno of the write that failed.
int writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = posix::retryInterrupted([&]() { return ::write(fd, bytes.data(), bytes.size()); });
        if (written <= 0)
            return written < 0 ? errno : EIO;
        bytes.remove_prefix(std::size_t(written));
    }
    return 0;
}

void writeOrThrow(int fd, std::string_view bytes)
{
    if (const int error = writeAll(fd, bytes)) {
        if (error == EPIPE)
            throw EReaderGone();
        throw EWriteError();
    }
}

// The folder of the list, and how to name files in it: by full path where
// that fits within PATH_MAX, else relative to the folder opened once, so
// that a list whose name is near that length still gets its temporary
// file. The full path costs no descriptor, which counts under a small
// descriptor limit.
class ListFolder {
public:
    explicit ListFolder(const ListTarget &target)
    {
        const std::string &file = target.filePath;
        base_ = lastName(file);
        // Room for the temporary name beside the list's own.
        if (file.size() + TemporaryNameExtra < PATH_MAX) {
            prefix_ = folderPart(file);
        } else {
            held_.reset(posix::safeOpen(folderOf(file).c_str(), O_PATH | O_DIRECTORY));
            if (held_.get() < 0)
                throw EFCreateError(target.path);
        }
    }

    int at() const { return held_.get() >= 0 ? held_.get() : AT_FDCWD; }
    // name within the folder, as the calls relative to at() take it.
    std::string name(const std::string &name) const { return prefix_ + name; }
    // The folder itself, relative to at().
    std::string self() const { return prefix_.empty() ? std::string(".") : prefix_; }
    const std::string &base() const { return base_; }

    // How many hidden names are tried before making one counts as failed:
    // the names are random, so that only a folder that refuses them all runs
    // out.
    static constexpr int TemporaryNameAttempts = 100;

    // Another hidden name beside the list, short enough for any name the
    // list may have.
    std::string temporaryName()
    {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", unsigned(random_()));
        // Built by append: GCC 12 at -O3 warns falsely about a concatenation.
        std::string hidden(1, '.');
        hidden.append(base_, 0, 200);
        hidden.append(suffix);
        return name(hidden);
    }

private:
    static constexpr std::size_t TemporaryNameExtra = 10; // "." and ".%08x"
    posix::Descriptor held_;
    std::string prefix_;
    std::string base_;
    std::random_device random_;
};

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

// The temporary file of a list. Where the file system allows it and the
// file can be named later, it has no name while it is written, so that
// nothing is left behind whatever ends the program, and gets one only to be
// renamed over the list at once. Else it is a hidden file beside the list,
// which a terminating signal removes. Either way it is removed unless
// committed. A signal that comes while a named file is made, renamed or
// removed waits for that, so that it finds either no file or one it knows.
class TemporaryFile {
public:
    TemporaryFile(ListFolder &folder, mode_t mode, const std::string &path)
        : folder_(folder)
    {
        fd_.reset(posix::safeOpenAt(folder.at(), folder.self().c_str(), O_TMPFILE | O_WRONLY, mode));
        if (fd_.get() >= 0 && !canBeNamed(fd_.get()))
            fd_.reset(-1);
        // Whatever kept the unnamed file from being made or named, a named
        // one is tried: what fails for both fails there.
        for (int attempt = 0; attempt < ListFolder::TemporaryNameAttempts && fd_.get() < 0; ++attempt) {
            const interruption::EndingHeld held;
            name_ = folder.temporaryName();
            const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY;
            fd_.reset(posix::safeOpenAt(folder.at(), name_.c_str(), flags, mode));
            if (fd_.get() >= 0)
                interruption::removeFileAt(folder.at(), name_.c_str());
            else if (errno != EEXIST)
                break;
        }
        if (fd_.get() < 0) {
            name_.clear();
            throw EFCreateError(path);
        }
    }
    ~TemporaryFile()
    {
        fd_.reset(-1);
        if (!name_.empty()) {
            const interruption::EndingHeld held;
            ::unlinkat(folder_.at(), name_.c_str(), 0);
            interruption::keepFile();
        }
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    int fd() const { return fd_.get(); }

    // Puts the written file in place of the list, which it replaces whole.
    // The file is closed first, as close() may report a write the system
    // had deferred (NFS, CIFS, FUSE): the list is only replaced by a file
    // known to be whole.
    bool commit()
    {
        if (name_.empty() && !linkUnnamed())
            return false;
        if (!fd_.close())
            return false;
        const interruption::EndingHeld held;
        if (::renameat(folder_.at(), name_.c_str(), folder_.at(), folder_.name(folder_.base()).c_str()) != 0)
            return false;
        name_.clear();
        interruption::keepFile();
        return true;
    }

private:
    // Gives the unnamed file a hidden name beside the list.
    bool linkUnnamed()
    {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
        for (int attempt = 0; attempt < ListFolder::TemporaryNameAttempts; ++attempt) {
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
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    ListFolder &folder_;
    posix::Descriptor fd_;
    std::string name_; // while the file has a name that is not the list's
};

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

// The new file takes the old one's owner, group, extended attributes (its
// ACL too) and mode, before it holds the list. It was made with at most
// the old file's permissions, and each step only gives it what the old
// file had. A medium that keeps no owner or mode (FAT, NTFS without a user
// map, an SMB share) refuses to change them, as it does for "cp": the file
// keeps what the medium gives it.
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

void replaceFile(const ListTarget &target, std::string_view bytes)
{
    struct stat old {};
    const bool exists = ::stat(target.filePath.c_str(), &old) == 0;
    // A read-only list is never replaced, also not by root, who may write
    // anything: a file without any write permission counts as read-only.
    if (exists
        && (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0
            || ::faccessat(AT_FDCWD, target.filePath.c_str(), W_OK, AT_EACCESS) != 0))
        throw EFCreateError(target.path);

    ListFolder folder(target);
    // A new list gets what the shell's ">" would give it: 0666 less what the
    // umask or the folder's default ACL takes away, applied by the system.
    // A replacement is made with the old list's permissions, less the same,
    // and then gets the old list's exactly where the medium allows it.
    TemporaryFile file(folder, exists ? (old.st_mode & 0777) : 0666, target.path);
    if (exists)
        copyMetadata(target.filePath, old, file.fd());
    writeOrThrow(file.fd(), bytes);
    if (::fsync(file.fd()) != 0 || !file.commit())
        throw EWriteError();
    // The rename itself on disk; a failure here no longer loses anything.
    const posix::Descriptor synced(posix::safeOpenAt(folder.at(), folder.self().c_str(), O_RDONLY | O_DIRECTORY));
    if (synced.get() >= 0)
        ::fsync(synced.get());
}

// A list that may be written but not replaced, written as the shell's ">"
// would: in place, once the list is complete. Room for it is claimed first,
// so that a disk without room leaves the old list whole; from then on it is
// not atomic: a failure midway leaves a part of the new list.
void overwriteFile(const ListTarget &target, std::string_view bytes)
{
    // O_NONBLOCK: the list may have been swapped for a FIFO meanwhile, whose
    // open would wait for a reader; the descriptor tells what was opened.
    posix::Descriptor file(posix::safeOpen(target.filePath.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)
        || std::uint64_t(st.st_dev) != target.device || std::uint64_t(st.st_ino) != target.inode)
        throw EFCreateError(target.path);
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw EFCreateError(target.path);
    if (!bytes.empty() && ::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS)
        throw EWriteError();
    writeOrThrow(file.get(), bytes);
    if (::ftruncate(file.get(), off_t(bytes.size())) != 0 || ::fsync(file.get()) != 0 || !file.close())
        throw EWriteError();
}

// How long a FIFO may go without a reader before the list is refused: the
// shell's ">" would wait for one, but a list that nobody reads must not
// keep the program, or its window, waiting for ever.
constexpr std::chrono::seconds FifoReaderWait{5};

void writeInto(const ListTarget &target, std::string_view bytes)
{
    // O_NONBLOCK: a FIFO without a reader fails at once, and is tried again
    // until one comes.
    const auto until = std::chrono::steady_clock::now() + FifoReaderWait;
    posix::Descriptor file;
    for (;;) {
        file.reset(posix::safeOpen(target.filePath.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK));
        if (file.get() >= 0 || errno != ENXIO || std::chrono::steady_clock::now() >= until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const int fd = file.get();
    if (fd < 0)
        throw EFCreateError(target.path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)))
        throw EFCreateError(target.path);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw EFCreateError(target.path);
    writeOrThrow(fd, bytes);
}

} // namespace

void writeListFile(const ListTarget &target, std::string_view bytes)
{
    // A reader that goes away must give a failure to report, not end the
    // program: SIGPIPE is held back while the list is written and dropped
    // afterwards.
    const posix::SignalsHeld noPipeSignal(SIGPIPE, posix::SignalsHeld::Pending::discard);
    switch (target.kind) {
    case ListTargetKind::standardOutput:
    case ListTargetKind::openDescriptor: writeOrThrow(target.descriptor, bytes); return;
    case ListTargetKind::writeInto: writeInto(target, bytes); return;
    case ListTargetKind::replaceFile: replaceFile(target, bytes); return;
    case ListTargetKind::overwriteFile: overwriteFile(target, bytes); return;
    }
}

} // namespace talvino
