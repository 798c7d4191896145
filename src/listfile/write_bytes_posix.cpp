#include "listfile/write_bytes_posix.h"

#include "common/descriptor_posix.h"
#include "listfile/list_errors.h"

#include <cerrno>
#include <unistd.h>

namespace talvino {

namespace {

// 0 when every byte was written, else the errno of the write that failed.
int writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = posix::retryInterrupted([&]() { return ::write(fd, bytes.data(), bytes.size()); });
        if (written <= 0)
            return written < 0 ? errno : EIO;
        bytes.remove_prefix(std::size_t(written));
    }
    return 0;
}

} // namespace

void writeListBytes(int fd, std::string_view bytes)
{
    if (const int error = writeAll(fd, bytes)) {
        if (error == EPIPE)
            throw EReaderGone();
        throw EWriteError();
    }
}

} // namespace talvino
