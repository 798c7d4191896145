#pragma once

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace talvino::posix {

// Makes call again for as long as a signal interrupts it: a call that fails
// with EINTR did nothing. Every system call the program repeats so goes
// through here.
template <class Call>
auto retryInterrupted(Call call)
{
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR)
            return result;
    }
}

// openat(2), made again when a signal interrupts it, and always
// close-on-exec, so that no program the process starts inherits the file.
inline int safeOpenAt(int folderFd, const char *path, int flags, mode_t mode = 0)
{
    return retryInterrupted([&]() { return ::openat(folderFd, path, flags | O_CLOEXEC, mode); });
}

inline int safeOpen(const char *path, int flags, mode_t mode = 0)
{
    return safeOpenAt(AT_FDCWD, path, flags, mode);
}

// An open file descriptor, closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : fd_(fd)
    {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    void reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Hands the descriptor to a new owner, which closes it.
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now, for a caller that must know whether the data reached the
    // file; on failure errno tells why. Linux releases the descriptor even
    // when close is interrupted: that is no failure, and it is not retried.
    bool close()
    {
        const int fd = release();
        return ::close(fd) == 0 || errno == EINTR;
    }

private:
    int fd_;
};

// A folder opened for reading its entries, closed when it goes out of scope.
struct FolderStreamCloser {
    void operator()(DIR *stream) const { ::closedir(stream); }
};
using FolderStream = std::unique_ptr<DIR, FolderStreamCloser>;

} // namespace talvino::posix
