// A slow medium for the export benchmark: a read-only view of a source
// folder that waits a fixed time before every open and every read, as a
// network share or a spinning disk would. Reads bypass the page cache, so
// every run pays the delay again. Many requests are served at once.
//   talvino_bench_slow_fs SOURCE MOUNTPOINT DELAY-MS [fuse options]

#include "fuse_view.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

std::chrono::microseconds delay{2000};

int openFile(const char *path, fuse_file_info *file)
{
    std::this_thread::sleep_for(delay);
    const int opened = fuse_view::openReadOnly(path, file);
    if (opened == 0)
        file->direct_io = 1;
    return opened;
}

int readFile(const char *path, char *buffer, size_t size, off_t offset, fuse_file_info *file)
{
    std::this_thread::sleep_for(delay);
    return fuse_view::readFile(path, buffer, size, offset, file);
}

void *initialise(fuse_conn_info *connection, fuse_config *config)
{
    config->kernel_cache = 0;
    return fuse_view::useSourceInodes(connection, config);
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
    fuse_operations operations = fuse_view::readOnlyView();
    operations.open = openFile;
    operations.read = readFile;
    operations.init = initialise;
    // Foreground, many threads: the mount answers as many requests at once
    // as the benchmark keeps in flight.
    return fuse_view::serve(argv[0], argv[2], "ro,max_threads=128,max_idle_threads=128", operations,
                            std::vector<char *>(argv + 4, argv + argc));
}
