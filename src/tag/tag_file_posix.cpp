#include "tag/tag_file.h"

#include "common/io_error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvino {

namespace {

// Closes the descriptor on every path; close() reports a failure of its own.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    int close()
    {
        const int fd = fd_;
        fd_ = -1;
        // On Linux the descriptor is gone even when close reports EINTR.
        return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
    }

private:
    int fd_;
};

[[noreturn]] void fail(int error, const std::string &path)
{
    throw EInOutError(ioCodeFromErrno(error, path));
}

} // namespace

TagBlock readTagBlock(const std::string &path)
{
    // An empty path names no file: the size query on the unopened file fails.
    if (path.empty())
        throw EInOutError(iocode::InvalidHandle);

    int fd;
    // O_NONBLOCK: opening a FIFO or a device must never wait.
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        fail(errno, path);
    FileDescriptor file(fd);

    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        fail(errno, path);
    if (!S_ISREG(st.st_mode))
        throw EInOutError(iocode::AccessDenied);
    if (st.st_size < static_cast<off_t>(id3v1::BlockSize))
        throw EInOutError(iocode::NegativeSeek);

    TagBlock block;
    ssize_t got;
    do
        got = ::pread(file.get(), block.data(), block.size(), st.st_size - static_cast<off_t>(block.size()));
    while (got < 0 && errno == EINTR);
    if (got < 0)
        fail(errno, path);
    if (static_cast<std::size_t>(got) < block.size())
        throw EInOutError(iocode::ReadPastEnd);

    if (const int error = file.close())
        fail(error, path);
    return block;
}

} // namespace talvino
