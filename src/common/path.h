#pragma once

#include <string>
#include <string_view>

namespace talvino {

// A path is bytes: on POSIX as the system stores them, on Windows UTF-8.
// Its names are separated by "/", on Windows by "\" or "/".
// The program itself joins names with the first.
#ifdef _WIN32
inline constexpr std::string_view PathSeparators = "\\/";
#else
inline constexpr std::string_view PathSeparators = "/";
#endif

// The full path of name in folder: one separator between them, none added
// when the folder already ends in the one the program joins with (the
// root: "/", "C:\").
std::string joinPath(std::string_view folder, std::string_view name);

// The folder part of path: up to and with its last separator, so that the
// root keeps its own ("/", "C:\"); empty where path is a name alone.
inline std::string_view folderPart(std::string_view path)
{
    const std::size_t separator = path.find_last_of(PathSeparators);
    return separator == std::string_view::npos ? std::string_view() : path.substr(0, separator + 1);
}

// The last name of path: what follows its folder part.
inline std::string_view lastName(std::string_view path)
{
    return path.substr(folderPart(path).size());
}

// The folder that holds path, as a path to open: its folder part, or "."
// (the working directory) where it has none.
inline std::string folderOf(std::string_view path)
{
    const std::string_view folder = folderPart(path);
    return folder.empty() ? std::string(".") : std::string(folder);
}

} // namespace talvino
