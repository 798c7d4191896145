#include "tags/file_access.h"

#include "common/descriptor_posix.h"
#include "common/io_error_posix.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace talvino::fileaccess {

// The file has no path here: a missing file cannot happen on an open
// descriptor, so the path ioCodeFromErrno asks for is never looked at.

std::int64_t sizeOf(ReadHandle file, int &code)
{
    struct stat st {};
    if (::fstat(file, &st) != 0) {
        code = posix::ioCodeFromErrno(errno, {});
        return -1;
    }
    return st.st_size;
}

std::int64_t readAt(ReadHandle file, void *buffer, std::size_t size, std::int64_t offset, int &code)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = posix::retryInterrupted(
                [&]() { return ::pread(file, static_cast<char *>(buffer) + done, size - done, off_t(offset + done)); });
        if (got < 0) {
            code = posix::ioCodeFromErrno(errno, {});
            return -1;
        }
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return std::int64_t(done);
}

} // namespace talvino::fileaccess
