/*
 * Tells the working directory in UTF-8 and splits paths whose root is a drive or a network share.
 */
#include "browse/folder_path.h"

#include "common/io_error.h"
#include "platform/windows/win32.h"

namespace talvino {

std::string currentDirectory()
{
    std::wstring current;
    if (!windows::systemText(GetCurrentDirectoryW, current))
        throw EInOutError(int(GetLastError()));
    // A folder entered by its long form is reported in it.
    return windows::toUtf8(windows::withoutFinalSeparator(windows::withoutLongForm(std::move(current))));
}

std::vector<FolderStep> folderChain(const std::string &folder)
{
    // The root is "C:\", or "\\server\share\" for a network path.
    std::size_t rootEnd = folder.find('\\');
    // In "\\srv\music\Rock" the search from 2 stops after srv and the next one after music, so the
    // root is "\\srv\music\".
    if (folder.rfind("\\\\", 0) == 0) {
        const std::size_t share = folder.find('\\', 2);
        rootEnd = share == std::string::npos ? std::string::npos : folder.find('\\', share + 1);
    }
    // Nothing ends the root in "C:" or "\\srv\music": the whole text, backslash added, is the only
    // step.
    if (rootEnd == std::string::npos)
        return {{folder + '\\', folder + '\\'}};
    const std::string root = folder.substr(0, rootEnd + 1);
    std::vector<FolderStep> chain{{root, root}};
    appendStepsBelowRoot(chain, folder, rootEnd + 1, '\\');
    return chain;
}

std::string fallbackFolder()
{
    std::wstring current;
    // "C:\Musik" yields "C:\"; a network path has no colon at index 1 and falls through.
    if (windows::systemText(GetCurrentDirectoryW, current) && current.size() >= 3 && current[1] == L':')
        return windows::toUtf8(current.substr(0, 3));
    return "C:\\";
}

} // namespace talvino
