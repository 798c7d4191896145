/*
 * Answers for the working directory and the way down to a folder where one root, "/", holds every
 * path.
 */
#include "browse/folder_path.h"

#include "common/io_error.h"
#include "common/io_error_posix.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace talvino {

std::string currentDirectory()
{
    // glibc sizes the buffer itself when given none.
    std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0), &::free);
    if (!cwd)
        throw EInOutError(posix::ioCodeFromErrno(errno, "."));
    return cwd.get();
}

std::vector<FolderStep> folderChain(const std::string &folder)
{
    std::vector<FolderStep> chain{{"/", "/"}};
    // Start 1 skips the root's own slash: "/home/x" adds "/home" and "/home/x", "/" adds nothing.
    appendStepsBelowRoot(chain, folder, 1, '/');
    return chain;
}

std::string fallbackFolder()
{
    return "/";
}

} // namespace talvino
