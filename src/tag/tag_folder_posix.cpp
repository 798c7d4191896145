#include "tag/tag_folder.h"

#include "common/io_error.h"
#include "common/io_error_posix.h"
#include "common/open_path_posix.h"
#include "tag/tag_file_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace talvino {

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

TagBlock TagFolder::readTagBlock(const std::string &name) const
{
    if (descriptor_ < 0) {
        if (name.empty())
            throw EInOutError(iocode::InvalidHandle);
        // As for the file's full path: a folder that is not there is a
        // path not found; anything else is the folder's own failure.
        throw EInOutError(openError_ == ENOENT ? iocode::PathNotFound : posix::ioCodeFromErrno(openError_, folder_));
    }
    return posix::readTagBlockAt(descriptor_, name);
}

} // namespace talvino
