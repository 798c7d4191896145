#include "listfile/temporary_file_posix.h"

#include "common/interruption.h"
#include "listfile/list_errors.h"
#include "listfile/temporary_names.h"
#include "listfile/write_bytes_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace talvino {

namespace {

// Whether a file the process opened can later be given a name by its
// descriptor: by the descriptor itself, which takes CAP_DAC_READ_SEARCH
// (root has it), or by its entry in /proc, which a container or a chroot
// may lack.
bool canBeNamed(int fd)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct capabilities[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, capabilities) == 0
        && (capabilities[CAP_TO_INDEX(CAP_DAC_READ_SEARCH)].effective & CAP_TO_MASK(CAP_DAC_READ_SEARCH)))
        return true;
    return ::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) == 0;
}

} // namespace

TemporaryFile::TemporaryFile(ListFolder &folder, mode_t mode, const std::string &path)
    : folder_(folder)
{
    fd_.reset(posix::safeOpenAt(folder.at(), folder.self().c_str(), O_TMPFILE | O_WRONLY, mode));
    if (fd_.get() >= 0 && !canBeNamed(fd_.get()))
        fd_.reset(-1);
    // Whatever kept the unnamed file from being made or named, a named
    // one is tried: what fails for both fails there.
    for (int attempt = 0; attempt < temporaryNames::Attempts && fd_.get() < 0; ++attempt) {
        const interruption::EndingHeld held;
        name_ = folder.temporaryName();
        const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY;
        fd_.reset(posix::safeOpenAt(folder.at(), name_.c_str(), flags, mode));
        if (fd_.get() >= 0)
            interruption::removeFileAt(folder.at(), name_.c_str());
        else if (errno != EEXIST)
            break;
    }
    if (fd_.get() < 0) {
        name_.clear();
        throw EFCreateError(path);
    }
}

TemporaryFile::~TemporaryFile()
{
    fd_.reset(-1);
    if (!name_.empty()) {
        const interruption::EndingHeld held;
        ::unlinkat(folder_.at(), name_.c_str(), 0);
        interruption::keepFile();
    }
}

void TemporaryFile::write(std::string_view bytes)
{
    writeListBytes(fd_.get(), bytes);
}

// The file is flushed to disk and closed before it is renamed, as close()
// may report a write the system had deferred (NFS, CIFS, FUSE): the list is
// only replaced by a file known to be whole.
bool TemporaryFile::commit()
{
    if (::fsync(fd_.get()) != 0)
        return false;
    if (name_.empty() && !linkUnnamed())
        return false;
    if (!fd_.close())
        return false;
    {
        const interruption::EndingHeld held;
        if (::renameat(folder_.at(), name_.c_str(), folder_.at(), folder_.name(folder_.base()).c_str()) != 0)
            return false;
        name_.clear();
        interruption::keepFile();
    }
    // The rename itself on disk; a failure here no longer loses anything.
    const posix::Descriptor synced(posix::safeOpenAt(folder_.at(), folder_.self().c_str(), O_RDONLY | O_DIRECTORY));
    if (synced.get() >= 0)
        ::fsync(synced.get());
    return true;
}

// Gives the unnamed file a hidden name beside the list.
bool TemporaryFile::linkUnnamed()
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    for (int attempt = 0; attempt < temporaryNames::Attempts; ++attempt) {
        const interruption::EndingHeld held;
        std::string name = folder_.temporaryName();
        // By the descriptor itself where the user may (root), else by
        // its name in /proc.
        int linked = ::linkat(fd_.get(), "", folder_.at(), name.c_str(), AT_EMPTY_PATH);
        if (linked != 0 && errno != EEXIST)
            linked = ::linkat(AT_FDCWD, self.c_str(), folder_.at(), name.c_str(), AT_SYMLINK_FOLLOW);
        if (linked == 0) {
            name_ = std::move(name);
            interruption::removeFileAt(folder_.at(), name_.c_str());
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace talvino
