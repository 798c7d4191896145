// A medium that holds every read for as long as a test wants, as a network
// share that stalls would: a read-only view of a source folder whose opens
// wait while the gate file exists, and so do the opens of its folders below
// the top one, which a walk of the tree makes. The test starts an export,
// acts on the window while the export waits, then removes the gate.
//   held_fs SOURCE MOUNTPOINT GATE

#include "fuse_view.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using fuse_view::readDir;
using fuse_view::sourcePath;
std::string gate;

int getAttr(const char *path, struct stat *st, fuse_file_info *)
{
    return ::lstat(sourcePath(path).c_str(), st) == 0 ? 0 : -errno;
}

void waitAtTheGate()
{
    while (::access(gate.c_str(), F_OK) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int openFile(const char *path, fuse_file_info *file)
{
    waitAtTheGate();
    if ((file->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    const int fd = ::open(sourcePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    file->fh = std::uint64_t(fd);
    return 0;
}

// The top folder opens at once: the window lists it.
int openFolder(const char *path, fuse_file_info *)
{
    if (std::string(path) != "/")
        waitAtTheGate();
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

void *initialise(fuse_conn_info *, fuse_config *config)
{
    config->use_ino = 1;
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOURCE MOUNTPOINT GATE\n", argv[0]);
        return 2;
    }
    fuse_view::source = argv[1];
    gate = argv[3];
    fuse_operations operations{};
    operations.getattr = getAttr;
    operations.readdir = readDir;
    operations.open = openFile;
    operations.opendir = openFolder;
    operations.read = readFile;
    operations.release = releaseFile;
    operations.init = initialise;
    // Many threads: every reader of the export waits at the gate at once.
    std::vector<char *> arguments{argv[0], argv[2], const_cast<char *>("-f"), const_cast<char *>("-o"),
                                  const_cast<char *>("ro,max_threads=64")};
    return fuse_main(int(arguments.size()), arguments.data(), &operations, nullptr);
}
