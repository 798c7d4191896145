// A medium that holds every read for as long as a test wants, as a network
// share that stalls would: a read-only view of a source folder whose opens
// wait while the gate file exists, and so do the opens of its folders below
// the top one, which a walk of the tree makes. The test starts an export,
// acts on the window while the export waits, then removes the gate.
//   held_fs SOURCE MOUNTPOINT GATE

#include "fuse_view.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::string gate;

void waitAtTheGate()
{
    while (::access(gate.c_str(), F_OK) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int openFile(const char *path, fuse_file_info *file)
{
    waitAtTheGate();
    return fuse_view::openReadOnly(path, file);
}

// The top folder opens at once: the window lists it.
int openFolder(const char *path, fuse_file_info *)
{
    if (std::string(path) != "/")
        waitAtTheGate();
    return 0;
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
    fuse_operations operations = fuse_view::readOnlyView();
    operations.open = openFile;
    operations.opendir = openFolder;
    // Many threads: every reader of the export waits at the gate at once.
    return fuse_view::serve(argv[0], argv[2], "ro,max_threads=64", operations);
}
