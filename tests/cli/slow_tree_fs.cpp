// A slow medium for the progress line: a read-only view of a source folder
// that waits before it opens a folder and before it opens a file, as a
// network share does, so that a walk down folders one inside the other
// takes at least their number times the folder delay.
//   slow_tree_fs SOURCE MOUNTPOINT FOLDER-DELAY-MS FILE-DELAY-MS

#include "fuse_view.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using fuse_view::readDir;
using fuse_view::sourcePath;
std::chrono::milliseconds folderDelay{0};
std::chrono::milliseconds fileDelay{0};

int getAttr(const char *path, struct stat *st, fuse_file_info *)
{
    return ::lstat(sourcePath(path).c_str(), st) == 0 ? 0 : -errno;
}

int openFolder(const char *, fuse_file_info *)
{
    std::this_thread::sleep_for(folderDelay);
    return 0;
}

int openFile(const char *path, fuse_file_info *file)
{
    std::this_thread::sleep_for(fileDelay);
    if ((file->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    const int fd = ::open(sourcePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    file->fh = std::uint64_t(fd);
    return 0;
}

int readFile(const char *, char *buffer, size_t size, off_t offset, fuse_file_info *file)
{
    const ssize_t got = ::pread(int(file->fh), buffer, size, offset);
    return got < 0 ? -errno : int(got);
}

int releaseFile(const char *, fuse_file_info *file)
{
    ::close(int(file->fh));
    return 0;
}

void *init(fuse_conn_info *, fuse_config *config)
{
    config->use_ino = 1;
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s SOURCE MOUNTPOINT FOLDER-DELAY-MS FILE-DELAY-MS\n", argv[0]);
        return 2;
    }
    fuse_view::source = argv[1];
    folderDelay = std::chrono::milliseconds(std::atol(argv[3]));
    fileDelay = std::chrono::milliseconds(std::atol(argv[4]));
    fuse_operations operations{};
    operations.getattr = getAttr;
    operations.opendir = openFolder;
    operations.readdir = readDir;
    operations.open = openFile;
    operations.read = readFile;
    operations.release = releaseFile;
    operations.init = init;
    std::vector<char *> arguments{argv[0], argv[2], const_cast<char *>("-f"), const_cast<char *>("-o"),
                                  const_cast<char *>("ro,fsname=slow_tree_fs,subtype=slow,max_threads=32")};
    return fuse_main(int(arguments.size()), arguments.data(), &operations, nullptr);
}
