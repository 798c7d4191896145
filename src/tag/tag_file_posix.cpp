#include "tag/tag_file_posix.h"
#include "tag/tag_file.h"

#include "common/descriptor_posix.h"
#include "common/io_error.h"
#include "common/io_error_posix.h"
#include "common/open_path_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvino {

namespace {

// O_NONBLOCK: opening a FIFO or a device must never wait.
constexpr int ReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;

// Every step after the open, on the file open as file; code maps the errno
// of a step that fails.
template <class Code>
TagBlock readOpenFile(posix::Descriptor &file, Code code)
{
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        throw EInOutError(code(errno));
    if (!S_ISREG(st.st_mode))
        throw EInOutError(iocode::AccessDenied);
    if (st.st_size < static_cast<off_t>(id3v1::BlockSize))
        throw EInOutError(iocode::NegativeSeek);

    TagBlock block;
    const ssize_t got = posix::retryInterrupted([&]() {
        return ::pread(file.get(), block.data(), block.size(), st.st_size - static_cast<off_t>(block.size()));
    });
    if (got < 0)
        throw EInOutError(code(errno));
    if (static_cast<std::size_t>(got) < block.size())
        throw EInOutError(iocode::ReadPastEnd);

    if (!file.close())
        throw EInOutError(code(errno));
    return block;
}

} // namespace

TagBlock readTagBlock(const std::string &path)
{
    // An empty path names no file: the size query on the unopened file fails.
    if (path.empty())
        throw EInOutError(iocode::InvalidHandle);
    const auto code = [&path](int error) { return posix::ioCodeFromErrno(error, path); };
    posix::Descriptor file(posix::openPath(path, ReadFlags));
    if (file.get() < 0)
        throw EInOutError(code(errno));
    return readOpenFile(file, code);
}

TagBlock posix::readTagBlockAt(int folderFd, const std::string &name)
{
    if (name.empty())
        throw EInOutError(iocode::InvalidHandle);
    // The folder is open, so it is there: what is missing is the file.
    const auto code = [&name](int error) {
        return error == ENOENT ? iocode::FileNotFound : posix::ioCodeFromErrno(error, name);
    };
    posix::Descriptor file(posix::safeOpenAt(folderFd, name.c_str(), ReadFlags));
    if (file.get() < 0)
        throw EInOutError(code(errno));
    return readOpenFile(file, code);
}

} // namespace talvino
