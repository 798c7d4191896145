#include "browse/folder_path.h"

#include "common/io_error.h"
#include "platform/windows/win32.h"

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
    std::wstring current;
    if (!windows::systemText(GetCurrentDirectoryW, current))
        throw EInOutError(int(GetLastError()));
    return windows::toUtf8(windows::withoutFinalSeparator(std::move(current)));
}

std::vector<FolderStep> folderChain(const std::string &directory)
{
    // The root is "C:\", or "\\server\share\" for a network path.
    std::size_t rootEnd = directory.find('\\');
    if (directory.rfind("\\\\", 0) == 0) {
        const std::size_t share = directory.find('\\', 2);
        rootEnd = share == std::string::npos ? std::string::npos : directory.find('\\', share + 1);
    }
    if (rootEnd == std::string::npos)
        return {{directory + '\\', directory + '\\'}};
    const std::string root = directory.substr(0, rootEnd + 1);
    std::vector<FolderStep> chain{{root, root}};
    std::size_t start = rootEnd + 1;
    while (start < directory.size()) {
        std::size_t end = directory.find('\\', start);
        if (end == std::string::npos)
            end = directory.size();
        if (end > start)
            chain.push_back({directory.substr(start, end - start), directory.substr(0, end)});
        start = end + 1;
    }
    return chain;
}

std::string fallbackFolder()
{
    std::wstring current;
    if (windows::systemText(GetCurrentDirectoryW, current) && current.size() >= 3 && current[1] == L':')
        return windows::toUtf8(current.substr(0, 3));
    return "C:\\";
}

} // namespace talvino
