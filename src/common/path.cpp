/*
 * Joins a folder and a name into one path.
 */
#include "common/path.h"

namespace talvino {

std::string joinPath(std::string_view folder, std::string_view name)
{
    const char separator = PathSeparators.front();
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    // Testing for empty first keeps back() valid; an empty folder yields "/name" on POSIX.
    if (path.empty() || path.back() != separator)
        path += separator;
    path += name;
    return path;
}

} // namespace talvino
