#include "tag/tag_file.h"

#include "common/descriptor_posix.h"
#include "common/io_error.h"
#include "common/io_error_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvino {

namespace {

[[noreturn]] void fail(int error, const std::string &path)
{
    throw EInOutError(posix::ioCodeFromErrno(error, path));
}

} // namespace

TagBlock readTagBlock(const std::string &path)
{
    // An empty path names no file: the size query on the unopened file fails.
    if (path.empty())
        throw EInOutError(iocode::InvalidHandle);

    // O_NONBLOCK: opening a FIFO or a device must never wait.
    posix::Descriptor file(posix::safeOpen(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0)
        fail(errno, path);

    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        fail(errno, path);
    if (!S_ISREG(st.st_mode))
        throw EInOutError(iocode::AccessDenied);
    if (st.st_size < static_cast<off_t>(id3v1::BlockSize))
        throw EInOutError(iocode::NegativeSeek);

    TagBlock block;
    const ssize_t got = posix::retryInterrupted([&]() {
        return ::pread(file.get(), block.data(), block.size(), st.st_size - static_cast<off_t>(block.size()));
    });
    if (got < 0)
        fail(errno, path);
    if (static_cast<std::size_t>(got) < block.size())
        throw EInOutError(iocode::ReadPastEnd);

    if (!file.close())
        fail(errno, path);
    return block;
}

} // namespace talvino
