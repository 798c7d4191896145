#include "listfile/list_writer.h"

#include "listfile/list_errors.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace talvino {

namespace {

// A reader that goes away must give a write error, not end the program:
// SIGPIPE is held back while the list is written and dropped afterwards.
class PipeSignalBlock {
public:
    PipeSignalBlock()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~PipeSignalBlock()
    {
        const timespec now{};
        while (sigtimedwait(&pipe_, nullptr, &now) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    PipeSignalBlock(const PipeSignalBlock &) = delete;
    PipeSignalBlock &operator=(const PipeSignalBlock &) = delete;

private:
    sigset_t pipe_{};
    sigset_t previous_{};
};

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

mode_t currentUmask()
{
    // Read without changing it: /proc/self/status has it since Linux 4.7.
    if (FILE *status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return mode_t(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

std::string folderOf(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The temporary file beside the target; removed unless committed.
class TemporaryFile {
public:
    explicit TemporaryFile(const ListTarget &target)
    {
        const std::string &file = target.filePath;
        const auto slash = file.find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
        // A hidden name, short enough for any name the target may have.
        const std::string base = file.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 200);
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ".%08x", unsigned(random()));
            path_ = folder + "." + base + suffix;
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd_ >= 0 || errno != EEXIST)
                break;
        }
        if (fd_ < 0)
            throw EFCreateError(target.path);
    }
    ~TemporaryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!committed_)
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    int fd() const { return fd_; }
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    bool commit(const std::string &over)
    {
        if (::rename(path_.c_str(), over.c_str()) != 0)
            return false;
        committed_ = true;
        return true;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool committed_ = false;
};

void replaceFile(const ListTarget &target, std::string_view bytes)
{
    struct stat old {};
    const bool exists = ::stat(target.filePath.c_str(), &old) == 0;
    // A read-only list is never replaced, also not by root, who may write
    // anything: a file without any write permission counts as read-only.
    if (exists && (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0 || ::access(target.filePath.c_str(), W_OK) != 0))
        throw EFCreateError(target.path);

    TemporaryFile file(target);
    if (!writeAll(file.fd(), bytes))
        throw EWriteError();
    if (exists) {
        // Owner and group first: changing them may clear mode bits.
        if (::fchown(file.fd(), old.st_uid, old.st_gid) != 0 && ::fchown(file.fd(), uid_t(-1), old.st_gid) != 0) {
            // Not allowed: the writer owns the new file, its mode stays.
        }
        if (::fchmod(file.fd(), old.st_mode & 07777) != 0)
            throw EWriteError();
    } else if (::fchmod(file.fd(), 0666 & ~currentUmask()) != 0) {
        throw EWriteError();
    }
    if (::fsync(file.fd()) != 0 || !file.close() || !file.commit(target.filePath))
        throw EWriteError();
    // The rename itself on disk; a failure here no longer loses anything.
    const int folder = ::open(folderOf(target.filePath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void writeInto(const ListTarget &target, std::string_view bytes)
{
    // O_NONBLOCK: a FIFO without a reader fails at once instead of waiting.
    const int fd = ::open(target.filePath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw EFCreateError(target.path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)))
        throw EFCreateError(target.path);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw EFCreateError(target.path);
    if (!writeAll(fd, bytes))
        throw EWriteError();
}

} // namespace

void writeListFile(const ListTarget &target, std::string_view bytes)
{
    const PipeSignalBlock noPipeSignal;
    switch (target.kind) {
    case ListTargetKind::standardOutput:
        if (!writeAll(STDOUT_FILENO, bytes))
            throw EWriteError();
        return;
    case ListTargetKind::openDescriptor:
        if (!writeAll(target.descriptor, bytes))
            throw EWriteError();
        return;
    case ListTargetKind::writeInto:
        writeInto(target, bytes);
        return;
    case ListTargetKind::replaceFile:
        replaceFile(target, bytes);
        return;
    }
}

} // namespace talvino
