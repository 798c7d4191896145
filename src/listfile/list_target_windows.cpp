#include "listfile/list_target.h"

#include "browse/folder_path.h"
#include "browse/mp3_folder.h"
#include "listfile/list_errors.h"
#include "platform/windows/win32.h"

namespace talvino {

namespace {

// The volume and file index that tell one file from every other, whatever
// name or link leads to it.
struct VolumeFileIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    bool operator==(const VolumeFileIdentity &) const = default;
};

bool identify(const std::wstring &path, VolumeFileIdentity &identity)
{
    // No access asked for: the identity needs none, and others keep theirs.
    const windows::Handle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.isOpen() || !GetFileInformationByHandle(file.get(), &info))
        return false;
    identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

bool isListedFile(const std::wstring &target, const std::vector<TreeFolder> &folders)
{
    VolumeFileIdentity targetIdentity;
    if (!identify(target, targetIdentity))
        return false;
    VolumeFileIdentity identity;
    for (const TreeFolder &folder : folders)
        for (const std::string &name : folder.mp3Files)
            if (identify(windows::toUtf16(joinPath(folder.path, name)), identity) && identity == targetIdentity)
                return true;
    return false;
}

// Windows has no devices, FIFOs or descriptor names among files: the rule
// refuses MP3 names, also with the trailing dots and blanks Windows drops
// ("Lied.mp3." opens "Lied.mp3"), folders and the listed files themselves
// under any name (same volume and file index), and replaces any other file.
ListTarget checkTarget(const std::string &path, const std::vector<TreeFolder> &folders)
{
    ListTarget target;
    target.path = path;
    if (path == "-") {
        target.kind = ListTargetKind::standardOutput;
        return target;
    }
    if (path.empty())
        throw EFCreateError(path);
    const std::wstring given = windows::toUtf16(path);
    std::wstring full;
    if (!windows::fullPath(given, full))
        full = given;
    if (hasMp3Extension(given) || hasMp3Extension(full))
        throw EMp3TargetError(path);

    const DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // An existing target is a regular file to replace, or nothing to
        // write at all.
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            throw EFCreateError(path);
        if (isListedFile(full, folders))
            throw EMp3TargetError(path);
    }
    target.filePath = path;
    return target;
}

} // namespace

ListTarget checkListTarget(const std::string &path, const std::string &folder, const std::vector<std::string> &names)
{
    return checkTarget(path, {TreeFolder{folder, {}, names, 0}});
}

ListTarget checkListTarget(const std::string &path, const FolderTree &listed)
{
    return checkTarget(path, listed.folders);
}

} // namespace talvino
