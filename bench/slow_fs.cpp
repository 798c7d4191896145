// A slow medium for the export benchmark: a read-only view of a source
// folder that waits a fixed time before every open and every read, as a
// network share or a spinning disk would. Reads bypass the page cache, so
// every run pays the delay again. Many requests are served at once.
//   talvino_bench_slow_fs SOURCE MOUNTPOINT DELAY-MS [fuse options]

#include "fuse_view.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using fuse_view::readDir;
using fuse_view::sourcePath;
std::chrono::microseconds delay{2000};

int getAttr(const char *path, struct stat *st, fuse_file_info *)
{
    return ::lstat(sourcePath(path).c_str(), st) == 0 ? 0 : -errno;
}

int openFile(const char *path, fuse_file_info *file)
{
    std::this_thread::sleep_for(delay);
    if ((file->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    const int fd = ::open(sourcePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    file->fh = std::uint64_t(fd);
    file->direct_io = 1;
    return 0;
}

int readFile(const char *, char *buffer, size_t size, off_t offset, fuse_file_info *file)
{
    std::this_thread::sleep_for(delay);
    const ssize_t got = ::pread(int(file->fh), buffer, size, offset);
    return got < 0 ? -errno : int(got);
}

int releaseFile(const char *, fuse_file_info *file)
{
    ::close(int(file->fh));
    return 0;
}

void *Init(fuse_conn_info *, fuse_config *config)
{
    config->use_ino = 1;
    config->kernel_cache = 0;
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SOURCE MOUNTPOINT DELAY-MS [fuse options]\n", argv[0]);
        return 2;
    }
    fuse_view::source = argv[1];
    delay = std::chrono::microseconds(long(std::atof(argv[3]) * 1000));
    fuse_operations operations{};
    operations.getattr = getAttr;
    operations.readdir = readDir;
    operations.open = openFile;
    operations.read = readFile;
    operations.release = releaseFile;
    operations.init = Init;
    // Foreground, many threads: the mount answers as many requests at once
    // as the benchmark keeps in flight.
    std::vector<char *> arguments{argv[0], argv[2], const_cast<char *>("-f"), const_cast<char *>("-o"),
                                  const_cast<char *>("ro,max_threads=128,max_idle_threads=128")};
    for (int i = 4; i < argc; ++i)
        arguments.push_back(argv[i]);
    return fuse_main(int(arguments.size()), arguments.data(), &operations, nullptr);
}
