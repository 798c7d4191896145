// A medium such as a FAT or NTFS USB stick or an SMB share, for the list
// target's tests: a view of a source folder in which chmod, chown, hard
// links and symlinks are refused, every file shows the mode 0755 and
// unnamed files (O_TMPFILE) do not exist. On request, files made through
// it fail when closed, as a deferred write error would (fail-close), or
// each write to them takes a fifth of a second (slow-write), so that a test can
// catch the program while it writes, or each write to them fails with the
// error number N (fail-write=N: EROFS for a medium gone read-only, EDQUOT
// for a user over the quota, EIO for a medium that fails).
//   refusing_fs SOURCE MOUNTPOINT [fail-close|slow-write|fail-write=N]

#include "fuse_view.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace {

using fuse_view::descriptor;
using fuse_view::sourcePath;
bool failClose = false;
bool slowWrite = false;
int writeError = 0;

// A file made through the mount is marked in the high half of its handle.
constexpr std::uint64_t MadeHere = std::uint64_t(1) << 32;

int getAttr(const char *path, struct stat *st, fuse_file_info *)
{
    if (::lstat(sourcePath(path).c_str(), st) != 0)
        return -errno;
    st->st_mode = (st->st_mode & S_IFMT) | 0755;
    return 0;
}

int openFile(const char *path, fuse_file_info *file)
{
    const int fd = ::open(sourcePath(path).c_str(), (file->flags & ~O_NOFOLLOW) | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    file->fh = std::uint64_t(fd);
    return 0;
}

// Whatever mode is asked for, the medium gives its own.
int createFile(const char *path, mode_t, fuse_file_info *file)
{
    const int fd = ::open(sourcePath(path).c_str(), (file->flags & ~O_NOFOLLOW) | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return -errno;
    file->fh = std::uint64_t(fd) | MadeHere;
    return 0;
}

int writeFile(const char *, const char *buffer, size_t size, off_t offset, fuse_file_info *file)
{
    if (slowWrite && (file->fh & MadeHere))
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (writeError != 0 && (file->fh & MadeHere))
        return -writeError;
    const ssize_t written = ::pwrite(descriptor(file), buffer, size, offset);
    return written < 0 ? -errno : int(written);
}

int flushFile(const char *, fuse_file_info *file)
{
    return failClose && (file->fh & MadeHere) ? -EIO : 0;
}

int syncFile(const char *, int, fuse_file_info *file)
{
    return ::fsync(descriptor(file)) == 0 ? 0 : -errno;
}

int truncateFile(const char *path, off_t size, fuse_file_info *file)
{
    const int done = file ? ::ftruncate(descriptor(file), size) : ::truncate(sourcePath(path).c_str(), size);
    return done == 0 ? 0 : -errno;
}

int renameFile(const char *from, const char *to, unsigned int flags)
{
    if (flags != 0)
        return -EINVAL;
    return ::rename(sourcePath(from).c_str(), sourcePath(to).c_str()) == 0 ? 0 : -errno;
}

int unlinkFile(const char *path)
{
    return ::unlink(sourcePath(path).c_str()) == 0 ? 0 : -errno;
}

int makeFolder(const char *path, mode_t)
{
    return ::mkdir(sourcePath(path).c_str(), 0755) == 0 ? 0 : -errno;
}

int removeFolder(const char *path)
{
    return ::rmdir(sourcePath(path).c_str()) == 0 ? 0 : -errno;
}

int setTimes(const char *path, const timespec times[2], fuse_file_info *)
{
    return ::utimensat(AT_FDCWD, sourcePath(path).c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

int fileSystemStatus(const char *path, struct statvfs *status)
{
    return ::statvfs(sourcePath(path).c_str(), status) == 0 ? 0 : -errno;
}

int refuseMode(const char *, mode_t, fuse_file_info *)
{
    return -EPERM;
}

int refuseOwner(const char *, uid_t, gid_t, fuse_file_info *)
{
    return -EPERM;
}

int refuseLink(const char *, const char *)
{
    return -EPERM;
}

void *initialise(fuse_conn_info *, fuse_config *config)
{
    config->use_ino = 1;
    // Removed at once, also while open: no .fuse_hidden files.
    config->hard_remove = 1;
    // What the test changes in the source shows at once.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->kernel_cache = 0;
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SOURCE MOUNTPOINT [fail-close|slow-write|fail-write=N]\n", argv[0]);
        return 2;
    }
    fuse_view::source = argv[1];
    for (int i = 3; i < argc; ++i) {
        failClose = failClose || std::strcmp(argv[i], "fail-close") == 0;
        slowWrite = slowWrite || std::strcmp(argv[i], "slow-write") == 0;
        if (std::strncmp(argv[i], "fail-write=", 11) == 0)
            writeError = std::atoi(argv[i] + 11);
    }
    fuse_operations operations{};
    operations.getattr = getAttr;
    operations.readdir = fuse_view::readDir;
    operations.open = openFile;
    operations.create = createFile;
    operations.read = fuse_view::readFile;
    operations.write = writeFile;
    operations.flush = flushFile;
    operations.release = fuse_view::releaseFile;
    operations.fsync = syncFile;
    operations.truncate = truncateFile;
    operations.rename = renameFile;
    operations.unlink = unlinkFile;
    operations.mkdir = makeFolder;
    operations.rmdir = removeFolder;
    operations.utimens = setTimes;
    operations.statfs = fileSystemStatus;
    operations.chmod = refuseMode;
    operations.chown = refuseOwner;
    operations.link = refuseLink;
    operations.symlink = refuseLink;
    operations.init = initialise;
    return fuse_view::serve(argv[0], argv[2], "fsname=refusing_fs,subtype=refusing,max_threads=8", operations);
}
