#include "browse/folder_tree.h"

#include "browse/mp3_folder.h"
#include "browse/name_order.h"
#include "common/io_error.h"
#include "common/path.h"
#include "platform/windows/win32.h"

#include <optional>
#include <set>

namespace talvino {

namespace {

// The volume and file index of a folder, whatever name or junction leads to
// it; false with the Windows error number when it cannot be opened.
bool folderIdentity(const std::string &folder, FileIdentity &identity, int &error)
{
    const windows::Handle handle(CreateFileW(windows::toUtf16(folder).c_str(), 0,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!handle.isOpen() || !GetFileInformationByHandle(handle.get(), &info)) {
        error = int(GetLastError());
        return false;
    }
    identity = {info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

} // namespace

// One folder after the other, through the folder listing the window uses;
// the listed files are told apart by the target check itself.
FolderTree readFolderTree(const std::string &root, bool subfolders, const TreeFound &found)
{
    FolderTree tree;
    std::size_t foundFiles = 0;
    std::optional<NameOrder> order; // made once the first names are read
    std::set<FileIdentity> seen;
    struct Pending {
        std::string path;
        std::string relative;
    };
    std::vector<Pending> stack{{root, std::string()}};
    while (!stack.empty()) {
        Pending folder = std::move(stack.back());
        stack.pop_back();
        const bool isRoot = folder.relative.empty();
        FileIdentity identity;
        int error = 0;
        if (subfolders && !folderIdentity(folder.path, identity, error)) {
            if (isRoot)
                throw EInOutError(error);
            tree.folders.push_back({std::move(folder.path), std::move(folder.relative), {}, error});
            continue;
        }
        if (subfolders && !seen.insert(identity).second)
            continue;
        FolderEntries entries;
        try {
            entries = readFolder(folder.path);
        } catch (const EInOutError &e) {
            if (isRoot)
                throw;
            tree.folders.push_back({std::move(folder.path), std::move(folder.relative), {}, e.code()});
            continue;
        }
        if (!order)
            order.emplace();
        order->sort(entries.mp3Files);
        foundFiles += entries.mp3Files.size();
        tree.folders.push_back({folder.path, folder.relative, std::move(entries.mp3Files), 0});
        if (found)
            found(tree.folders.size(), foundFiles);
        if (!subfolders)
            break;
        // Pushed last to first, so that the first subfolder is read next.
        order->sort(entries.subfolders);
        for (auto name = entries.subfolders.rbegin(); name != entries.subfolders.rend(); ++name)
            stack.push_back(
                    {joinPath(folder.path, *name), folder.relative.empty() ? *name : joinPath(folder.relative, *name)});
    }
    return tree;
}

} // namespace talvino
