#include "listfile/reader_count.h"

#include "common/descriptor_posix.h"

#include <dirent.h>
#include <sys/resource.h>

namespace talvino {

std::size_t freeDescriptors()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    const posix::FolderStream open(::opendir("/proc/self/fd"));
    if (!open)
        return 0;
    // The listing's own descriptor counts too: it is closed again, but
    // another thread of the program may take its place meanwhile.
    std::size_t used = 0;
    while (const dirent *entry = ::readdir(open.get()))
        if (entry->d_name[0] != '.')
            ++used;
    if (limit.rlim_cur == RLIM_INFINITY)
        return readers::InFlight + readers::SpareDescriptors;
    return limit.rlim_cur > used ? std::size_t(limit.rlim_cur - used) : 0;
}

} // namespace talvino
