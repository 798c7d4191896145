#include "listfile/listed_files.h"

#include "common/path.h"
#include "platform/windows/win32.h"

#include <algorithm>
#include <set>

namespace talvino {

namespace {

bool identify(HANDLE file, FileIdentity &identity)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return false;
    identity = {info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

bool identify(const std::wstring &path, FileIdentity &identity)
{
    // No access asked for: the identity needs none, and others keep theirs.
    const windows::Handle file(CreateFileW(windows::longPath(path).c_str(), 0,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file.isOpen() && identify(file.get(), identity);
}

bool isAmong(const FileIdentity &target, const std::string &folder, const std::string &name)
{
    FileIdentity identity;
    return identify(windows::toUtf16(joinPath(folder, name)), identity) && identity == target;
}

// Whether target is one of names in folder, told by the folder's own read,
// which gives each entry's file index: no file is opened but links, whose
// entry tells the link rather than the file it leads to.
bool isInFolder(const FileIdentity &target, const std::string &folder, const std::vector<std::string> &names)
{
    if (names.empty())
        return false;
    const windows::Handle open(CreateFileW(windows::longPath(folder).c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FileIdentity folderIdentity;
    if (!open.isOpen() || !identify(open.get(), folderIdentity))
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string &name) { return isAmong(target, folder, name); });
    const std::set<std::string> listed(names.begin(), names.end());
    std::size_t found = 0;
    bool same = false;
    const DWORD error = windows::readFolderEntries(open.get(), [&](const windows::FolderEntry &entry) {
        if (same || (entry.attributes & FILE_ATTRIBUTE_DIRECTORY))
            return;
        const std::string name = windows::toUtf8(entry.name);
        if (!listed.count(name))
            return;
        ++found;
        same = (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) || entry.fileIndex == 0
                       ? isAmong(target, folder, name)
                       : FileIdentity(folderIdentity.first, entry.fileIndex) == target;
    });
    if (same)
        return true;
    // A read that failed or missed names (renamed meanwhile): each one asked.
    if (error != 0 || found != listed.size())
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string &name) { return isAmong(target, folder, name); });
    return false;
}

} // namespace

// By the identities the tree's read gave, where it gave them all; else by
// each folder's read.
bool isListedFile(const ListedFiles &listed, const FileIdentity &target)
{
    if (const FolderTree *tree = listed.tree(); tree && tree->identified)
        return std::binary_search(tree->fileIdentities.begin(), tree->fileIdentities.end(), target);
    return listed.anyFolder([&](const std::string &folder, const std::vector<std::string> &names) {
        return isInFolder(target, folder, names);
    });
}

} // namespace talvino
