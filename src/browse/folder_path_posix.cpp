#include "browse/folder_path.h"

#include "common/io_error.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace talvino {

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

std::string currentDirectory()
{
    // glibc sizes the buffer itself when given none.
    std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0), &::free);
    if (!cwd)
        throw EInOutError(ioCodeFromErrno(errno, "."));
    return cwd.get();
}

} // namespace talvino
