#include "browse/folder_tree.h"

#include "browse/mp3_folder.h"
#include "browse/name_order.h"
#include "common/exception.h"
#include "common/io_error.h"
#include "common/mp3_extension.h"
#include "common/path.h"
#include "platform/windows/win32.h"

#include <algorithm>
#include <optional>
#include <set>

namespace talvino {

namespace {

// The volume and file index of an open file or folder, whatever name or
// link leads to it.
bool identityOf(HANDLE handle, FileIdentity &identity, DWORD *attributes = nullptr)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return false;
    identity = {info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    if (attributes)
        *attributes = info.dwFileAttributes;
    return true;
}

// A file's identity found by opening it, links followed: for the entries
// whose folder read cannot tell it.
bool identityOfFile(const std::wstring &path, FileIdentity &identity)
{
    const windows::Handle file(CreateFileW(windows::longPath(path).c_str(), 0,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file.isOpen() && identityOf(file.get(), identity);
}

// One folder of the tree: what the folder list shows of it, its own
// identity and the identities of its MP3 files, all from one open folder
// and its own read. The rules are those of the folder list (readFolder):
// hidden and system entries left out, MP3 files by their name.
struct FolderRead {
    FileIdentity identity;
    FolderEntries entries;
    std::vector<FileIdentity> files;
    bool identified = true; // every MP3 file's identity is in files
};

// 0, or the Windows error number: ERROR_DIRECTORY (267) for a file given as
// a folder.
DWORD readTreeFolder(const std::string &folder, FolderRead &read)
{
    const std::wstring path = windows::longPath(folder);
    // A drive without its medium fails with 21 (not ready), not in the
    // system's "insert a disk" box.
    const windows::NoDiskPrompt noPrompt;
    const windows::Handle handle(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    DWORD attributes = 0;
    if (!handle.isOpen() || !identityOf(handle.get(), read.identity, &attributes))
        return GetLastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_DIRECTORY;
    const DWORD error = windows::readFolderEntries(handle.get(), [&](const windows::FolderEntry &entry) {
        if (entry.name == L"." || entry.name == L"..")
            return;
        if (entry.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            return;
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            read.entries.subfolders.push_back(windows::toUtf8(entry.name));
            return;
        }
        if (!hasMp3Extension(entry.name))
            return;
        read.entries.mp3Files.push_back(windows::toUtf8(entry.name));
        // A link's entry tells the link, not the file it leads to.
        FileIdentity file{read.identity.first, entry.fileIndex};
        if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) || entry.fileIndex == 0) {
            std::wstring entryPath = path;
            if (entryPath.back() != L'\\')
                entryPath += L'\\';
            entryPath += entry.name;
            if (!identityOfFile(entryPath, file)) {
                read.identified = false;
                return;
            }
        }
        read.files.push_back(file);
    });
    if (error != 0)
        read = FolderRead();
    return error;
}

} // namespace

// One folder after the other, each opened once and read from its handle,
// which also tells every MP3 file's identity: the target check then opens
// none of them again.
FolderTree readFolderTree(const std::string &root, bool subfolders, const TreeFound &found, std::stop_token stop)
{
    FolderTree tree;
    tree.identified = true;
    std::size_t foundFiles = 0;
    std::optional<NameOrder> order; // made once the first names are read
    std::set<FileIdentity> seen;
    struct Pending {
        std::string path;
        std::string relative;
    };
    std::vector<Pending> stack{{root, std::string()}};
    while (!stack.empty()) {
        if (stop.stop_requested())
            throw EAbort();
        Pending folder = std::move(stack.back());
        stack.pop_back();
        const bool isRoot = folder.relative.empty();
        FolderRead read;
        if (const DWORD error = readTreeFolder(folder.path, read)) {
            if (isRoot)
                throw EInOutError(int(error));
            tree.folders.push_back({std::move(folder.path), std::move(folder.relative), {}, int(error)});
            continue;
        }
        if (subfolders && !seen.insert(read.identity).second)
            continue;
        tree.fileIdentities.insert(tree.fileIdentities.end(), read.files.begin(), read.files.end());
        tree.identified = tree.identified && read.identified;
        if (!order)
            order.emplace();
        order->sort(read.entries.mp3Files);
        foundFiles += read.entries.mp3Files.size();
        tree.folders.push_back({folder.path, folder.relative, std::move(read.entries.mp3Files), 0});
        if (found)
            found(tree.folders.size(), foundFiles);
        if (!subfolders)
            break;
        // Pushed last to first, so that the first subfolder is read next.
        order->sort(read.entries.subfolders);
        for (auto name = read.entries.subfolders.rbegin(); name != read.entries.subfolders.rend(); ++name)
            stack.push_back(
                    {joinPath(folder.path, *name), folder.relative.empty() ? *name : joinPath(folder.relative, *name)});
    }
    std::sort(tree.fileIdentities.begin(), tree.fileIdentities.end());
    return tree;
}

} // namespace talvino
