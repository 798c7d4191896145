#include "listfile/target/target_checks.h"

#include "common/path.h"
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
    const windows::Handle file(CreateFileW(windows::longPath(path).c_str(), 0,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.isOpen() || !GetFileInformationByHandle(file.get(), &info))
        return false;
    identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

} // namespace

bool isListedFile(const ListedFiles &listed, const std::wstring &target)
{
    VolumeFileIdentity targetIdentity;
    if (!identify(target, targetIdentity))
        return false;
    VolumeFileIdentity identity;
    return listed.anyFolder([&](const std::string &folder, const std::vector<std::string> &names) {
        for (const std::string &name : names)
            if (identify(windows::toUtf16(joinPath(folder, name)), identity) && identity == targetIdentity)
                return true;
        return false;
    });
}

} // namespace talvino
