#include "common/io_error_posix.h"

#include "common/descriptor_posix.h"
#include "common/io_error.h"
#include "common/open_path_posix.h"
#include "common/path.h"

#include <cerrno>
#include <new>
#include <sys/stat.h>

namespace talvino::posix {

namespace {
bool folderOfExists(const std::string &path)
{
    const std::string folder = folderOf(path);
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Too long to be asked in one call: opened piece by piece.
    return errno == ENAMETOOLONG && Descriptor(openPath(folder, O_PATH | O_DIRECTORY)).get() >= 0;
}
// Whether path itself is there but is no folder (a file, a device): what
// ENOTDIR means when a folder was asked for, rather than a file on the
// way to path.
bool existsAsNoFolder(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace

int ioCodeFromErrno(int error, const std::string &path)
{
    switch (error) {
    case ENOMEM:
        // No I/O error: the system is short of memory, as new would be.
        throw std::bad_alloc();
    case ENOENT: return folderOfExists(path) ? iocode::FileNotFound : iocode::PathNotFound;
    case ENOTDIR: return existsAsNoFolder(path) ? iocode::NotAFolder : iocode::PathNotFound;
    case ENAMETOOLONG: return iocode::PathNotFound;
    case EMFILE:
    case ENFILE: return iocode::TooManyOpenFiles;
    case EACCES:
    case EPERM: return iocode::AccessDenied;
    case ENOMEDIUM: return iocode::NotReady;
    case ETXTBSY:
    case EBUSY: return iocode::SharingViolation;
    case EIO: return iocode::DeviceIoError;
    case ELOOP: return iocode::CantResolveFileName;
    default: return iocode::GeneralFailure;
    }
}

} // namespace talvino::posix
