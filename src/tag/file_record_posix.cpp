#include "tag/file_record.h"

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

// The I/O code of a step's errno, for a file named by path or by its name
// in a folder.
int codeFor(int error, const std::string &name)
{
    return posix::ioCodeFromErrno(error, name);
}

// Every step after the open, on the file open as file; code maps the errno
// of a step that fails.
template <class Code>
FileRecord readOpenFile(posix::Descriptor &file, const std::string &name, Code code, const DetailReader &details)
{
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        throw EInOutError(code(errno));
    if (!S_ISREG(st.st_mode))
        throw EInOutError(iocode::AccessDenied);
    if (st.st_size < static_cast<off_t>(id3v1::BlockSize))
        throw EInOutError(iocode::NegativeSeek);

    FileRecord record;
    record.size = std::uint64_t(st.st_size);
    const ssize_t got = posix::retryInterrupted([&]() {
        return ::pread(file.get(), record.block.data(), record.block.size(),
                       st.st_size - static_cast<off_t>(record.block.size()));
    });
    if (got < 0)
        throw EInOutError(code(errno));
    if (static_cast<std::size_t>(got) < record.block.size())
        throw EInOutError(iocode::ReadPastEnd);
    if (details)
        record.details = details(OpenFile(file.get(), record.size, name), record);

    if (!file.close())
        throw EInOutError(code(errno));
    return record;
}

// The file name in the folder open as folderFd (AT_FDCWD: the working
// directory), opened relative to it. The folder is open, so it is there:
// what is missing is the file.
FileRecord readRecordAt(int folderFd, const std::string &name, const DetailReader &details)
{
    if (name.empty())
        throw EInOutError(iocode::InvalidHandle);
    const auto code = [&name](int error) { return error == ENOENT ? iocode::FileNotFound : codeFor(error, name); };
    posix::Descriptor file(posix::safeOpenAt(folderFd, name.c_str(), ReadFlags));
    if (file.get() < 0)
        throw EInOutError(code(errno));
    return readOpenFile(file, name, code, details);
}

} // namespace

std::size_t OpenFile::readAt(std::uint64_t offset, std::span<unsigned char> buffer) const
{
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t got = posix::retryInterrupted(
                [&]() { return ::pread(native_, buffer.data() + done, buffer.size() - done, off_t(offset + done)); });
        if (got < 0)
            throw EInOutError(codeFor(errno, name_));
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return done;
}

FileRecord readFileRecord(const std::string &path, const DetailReader &details)
{
    // An empty path names no file: the size query on the unopened file fails.
    if (path.empty())
        throw EInOutError(iocode::InvalidHandle);
    const auto code = [&path](int error) { return codeFor(error, path); };
    posix::Descriptor file(posix::openPath(path, ReadFlags));
    if (file.get() < 0)
        throw EInOutError(code(errno));
    return readOpenFile(file, path, code, details);
}

TagFolder::TagFolder(const std::string &folder)
    : folder_(folder)
{
    // O_PATH: opening a file in it needs no more than searching it.
    descriptor_ = folder.empty() ? -1 : posix::openPath(folder, O_PATH | O_DIRECTORY);
    if (descriptor_ < 0)
        openError_ = folder.empty() ? ENOENT : errno;
}

TagFolder::~TagFolder()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

FileRecord TagFolder::readRecord(const std::string &name, const DetailReader &details) const
{
    if (descriptor_ < 0) {
        if (name.empty())
            throw EInOutError(iocode::InvalidHandle);
        // As for the file's full path: a folder that is not there is a
        // path not found; anything else is the folder's own failure.
        throw EInOutError(openError_ == ENOENT ? iocode::PathNotFound : codeFor(openError_, folder_));
    }
    return readRecordAt(descriptor_, name, details);
}

} // namespace talvino
