// A slow medium for the progress line: a read-only view of a source folder
// that waits before it opens a folder and before it opens a file, as a
// network share does, so that a walk down folders one inside the other
// takes at least their number times the folder delay.
//   slow_tree_fs SOURCE MOUNTPOINT FOLDER-DELAY-MS FILE-DELAY-MS

#include "fuse_view.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

std::chrono::milliseconds folderDelay{0};
std::chrono::milliseconds fileDelay{0};

int openFolder(const char *, fuse_file_info *)
{
    std::this_thread::sleep_for(folderDelay);
    return 0;
}

int openFile(const char *path, fuse_file_info *file)
{
    std::this_thread::sleep_for(fileDelay);
    return fuse_view::openReadOnly(path, file);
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
    fuse_operations operations = fuse_view::readOnlyView();
    operations.opendir = openFolder;
    operations.open = openFile;
    return fuse_view::serve(argv[0], argv[2], "ro,fsname=slow_tree_fs,subtype=slow,max_threads=32", operations);
}
