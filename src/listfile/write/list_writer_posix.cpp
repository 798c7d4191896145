#include "listfile/write/list_writer.h"

#include "common/descriptor_posix.h"
#include "common/exception.h"
#include "common/signals_posix.h"
#include "listfile/list_errors.h"
#include "listfile/rows/list_format.h"
#include "listfile/target/target_checks.h"
#include "listfile/write/temporary_file.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Each kind of target is written its own way. A replacement goes to a
// temporary file in the same folder (temporary_file_posix.cpp), unnamed
// where the file system allows it. It starts with the old file's
// permissions at most, so that it is never open to more users than the old
// file, and gets the old file's owner and group (as far as the user may set
// them; otherwise the writer owns it), extended attributes and ACL, and
// mode, as far as the medium keeps them (TemporaryFile::takeMetadataOf); it is
// flushed to disk, closed, and only then renamed over the file. A list that
// may not be replaced is written in place. A FIFO waits a few seconds for a
// reader and is refused without one.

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

void replaceFile(const ListTarget &target, std::string_view bytes)
{
    struct stat old {};
    const bool exists = ::stat(target.filePath.c_str(), &old) == 0;
    // Asked again: the list may have changed while the files were read.
    if (exists && !S_ISREG(old.st_mode))
        throw EFCreateError(target.path, S_ISDIR(old.st_mode) ? cause::Folder : cause::Changed);
    if (exists)
        if (const int readOnly = readOnlyCause(target.filePath, old))
            throw EFCreateError(target.path, readOnly);

    ListFolder folder(target);
    // A new list gets what the shell's ">" would give it: 0666 less what the
    // umask or the folder's default ACL takes away, applied by the system.
    // A replacement is made with the old list's permissions, less the same,
    // and then gets the old list's exactly where the medium allows it.
    TemporaryFile file(folder, exists ? (old.st_mode & 0777) : 0666, target.path);
    if (exists)
        file.takeMetadataOf(target.filePath, old);
    file.write(bytes);
    if (const int error = file.commit())
        throw EWriteError(error);
    // What a killed write of this list left beside it goes now: it is
    // empty or starts as a list does.
    const std::size_t lineEnd = bytes.find('\n');
    const std::string listHeader = std::string(listformat::Header) + "\r\n";
    const std::string csvHeader = std::string(csvformat::ByteOrderMark) + std::string(csvformat::Header) + "\r\n";
    removeLeftovers(folder, {bytes.substr(0, lineEnd == std::string_view::npos ? bytes.size() : lineEnd + 1),
                             listHeader, csvHeader});
}

// A list that may be written but not replaced, written as the shell's ">"
// would: in place, once the list is complete. Room for it is claimed first,
// so that a disk without room leaves the old list whole; from then on it is
// not atomic: a failure midway leaves a part of the new list.
void overwriteFile(const ListTarget &target, std::string_view bytes)
{
    // O_NONBLOCK: the list may have been swapped for a FIFO meanwhile, whose
    // open would wait for a reader; the descriptor tells what was opened.
    posix::Descriptor file(posix::safeOpen(target.filePath.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0)
        throw EFCreateError(target.path, errno);
    // The file checked, and still without a second name, which would change
    // with it.
    if (!S_ISREG(st.st_mode) || std::uint64_t(st.st_dev) != target.device || std::uint64_t(st.st_ino) != target.inode)
        throw EFCreateError(target.path, cause::Changed);
    if (st.st_nlink != 1)
        throw EFCreateError(target.path, cause::OtherNames);
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw EFCreateError(target.path, errno);
    if (!bytes.empty() && ::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS)
        throw EWriteError(errno);
    writeListBytes(file.get(), bytes);
    if (::ftruncate(file.get(), off_t(bytes.size())) != 0 || ::fsync(file.get()) != 0 || !file.close())
        throw EWriteError(errno);
}

// How long a FIFO may go without a reader before the list is refused: the
// shell's ">" would wait for one, but a list that nobody reads must not
// keep the program, or its window, waiting for ever.
constexpr std::chrono::seconds FifoReaderWait{5};

// A character device or FIFO, written into as it is.
void writeInto(const ListTarget &target, std::string_view bytes, const std::stop_token &stop)
{
    // O_NONBLOCK: a FIFO without a reader fails at once, and is tried again
    // until one comes.
    const auto until = std::chrono::steady_clock::now() + FifoReaderWait;
    posix::Descriptor file;
    for (;;) {
        file.reset(posix::safeOpen(target.filePath.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK));
        if (file.get() >= 0 || errno != ENXIO || std::chrono::steady_clock::now() >= until)
            break;
        if (stop.stop_requested())
            throw EAbort();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const int fd = file.get();
    if (fd < 0) {
        // ENXIO is what a FIFO without a reader gives; for a device it
        // means none is there.
        const int error = errno;
        struct stat named {};
        const bool fifo = error == ENXIO && ::stat(target.filePath.c_str(), &named) == 0 && S_ISFIFO(named.st_mode);
        throw EFCreateError(target.path, fifo ? cause::NoFifoReader : error);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw EFCreateError(target.path, errno);
    if (!(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)))
        throw EFCreateError(target.path, cause::Changed);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw EFCreateError(target.path, errno);
    writeListBytes(fd, bytes);
}

} // namespace

void writeListBytes(int fd, std::string_view bytes)
{
    if (const int error = writeAll(fd, bytes)) {
        if (error == EPIPE)
            throw EReaderGone(error);
        throw EWriteError(error);
    }
}

void writeListFile(const ListTarget &target, std::string_view bytes, std::stop_token stop)
{
    // A reader that goes away must give a failure to report, not end the
    // program: SIGPIPE is held back while the list is written and dropped
    // afterwards.
    const posix::SignalsHeld noPipeSignal(SIGPIPE, posix::SignalsHeld::Pending::discard);
    switch (target.kind) {
    case ListTargetKind::standardOutput:
    case ListTargetKind::openDescriptor: writeListBytes(target.descriptor, bytes); return;
    case ListTargetKind::writeInto: writeInto(target, bytes, stop); return;
    case ListTargetKind::replaceFile: replaceFile(target, bytes); return;
    case ListTargetKind::overwriteFile: overwriteFile(target, bytes); return;
    }
}

} // namespace talvino
