#include "browse/folder_path.h"

#include "current_directory_win.h"
#include "common/io_error.h"
#include "utf16.h"

namespace talvino {

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    if (path.empty() || path.back() != '\\')
        path += '\\';
    path += name;
    return path;
}

std::string currentDirectory()
{
    const CurrentDirectoryWin current = currentDirectoryWin();
    if (current.error != 0)
        throw EInOutError(int(current.error));
    return toUtf8(current.path);
}

} // namespace talvino
