#include "listfile/given_descriptors_posix.h"

#include "common/descriptor_posix.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>

// The descriptors are noted before main runs, by a constructor of this
// file's own, and kept in plain storage, so that nothing opened afterwards
// is among them. The constructor runs wherever givenAtStart is linked in.

namespace talvino {

namespace {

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

} // namespace

bool givenAtStart(int fd)
{
    for (int i = 0; i < given.count; ++i)
        if (given.numbers[i] == fd)
            return true;
    return false;
}

} // namespace talvino
