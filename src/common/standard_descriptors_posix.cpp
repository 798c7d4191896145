/*
 * Fills gaps among descriptors 0 to 2 with /dev/null, or points a chosen descriptor there, keeping
 * no state of its own.
 */
#include "common/standard_descriptors_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace talvino::posix {

bool openClosedStandardDescriptors()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        // Only EBADF means the number is free; any other outcome leaves it alone.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is fd itself: the lower ones are open.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (opened != fd) {
            if (opened >= 0)
                ::close(opened);
            return false;
        }
    }
    return true;
}

bool writeToNullDevice(int fd)
{
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return false;
    // dup2 does not copy O_CLOEXEC, so fd stays open across an exec.
    const bool replaced = ::dup2(null, fd) == fd;
    ::close(null);
    return replaced;
}

} // namespace talvino::posix
