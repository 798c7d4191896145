#include "ui/volumes_windows.h"
#include "ui/volumes.h"

#include "common/ascii_case.h"
#include "platform/windows/win32.h"

#include <winnetwk.h>

namespace talvino {

namespace {

std::wstring volumeLabel(const std::wstring &root)
{
    wchar_t label[MAX_PATH + 1] = {};
    if (!GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
        return {};
    return label;
}

// The share behind a network drive (\\server\share), empty when unknown.
std::wstring shareName(wchar_t letter)
{
    const wchar_t device[] = {letter, L':', L'\0'};
    DWORD size = MAX_PATH + 1;
    std::wstring remote(size, L'\0');
    DWORD result = WNetGetConnectionW(device, remote.data(), &size);
    if (result == ERROR_MORE_DATA) {
        remote.assign(size, L'\0');
        result = WNetGetConnectionW(device, remote.data(), &size);
    }
    if (result != NO_ERROR)
        return {};
    remote.resize(remote.find(L'\0'));
    return remote;
}

} // namespace

DriveFacts driveFacts(const std::wstring &root)
{
    DriveFacts drive;
    drive.letter = root.empty() ? L'\0' : root[0];
    drive.type = GetDriveTypeW(root.c_str());
    if (drive.type == DRIVE_FIXED || drive.type == DRIVE_CDROM || drive.type == DRIVE_RAMDISK)
        drive.label = volumeLabel(root);
    else if (drive.type == DRIVE_REMOTE)
        drive.share = shareName(drive.letter);
    return drive;
}

QString driveRowText(const DriveFacts &drive)
{
    std::wstring text{asciiLower(drive.letter), L':'};
    switch (drive.type) {
    case DRIVE_REMOVABLE: break;
    case DRIVE_FIXED:
    case DRIVE_CDROM:
    case DRIVE_RAMDISK: text += L" [" + drive.label + L"]"; break;
    case DRIVE_REMOTE:
        if (!drive.share.empty())
            text += L" " + drive.share;
        break;
    default: // unknown type, or no root folder
        return {};
    }
    return QString::fromStdWString(text);
}

std::vector<Volume> mountedVolumes()
{
    // The drives as Windows reports them, in letter order:
    // "A:\<NUL>C:\<NUL>...<NUL><NUL>".
    std::wstring roots;
    windows::systemText(GetLogicalDriveStringsW, roots);

    // An empty CD drive must give empty brackets, not the system's
    // "insert a disk" box.
    const windows::NoDiskPrompt noPrompt;
    std::vector<Volume> volumes;
    for (std::size_t start = 0; start < roots.size();) {
        const std::size_t end = roots.find(L'\0', start);
        const std::wstring root = roots.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        start = end == std::wstring::npos ? roots.size() : end + 1;
        if (root.size() < 2 || root[1] != L':')
            continue;
        if (const QString text = driveRowText(driveFacts(root)); !text.isEmpty())
            volumes.push_back({windows::toUtf8(root), text});
    }
    return volumes;
}

int volumeIndexOf(const std::vector<Volume> &volumes, std::string_view folder)
{
    // A folder is on the drive whose root ("C:\") begins its path; drive
    // letters are the same in either case.
    std::wstring path = windows::toUtf16(folder);
    if (path.empty() || path.back() != L'\\')
        path += L'\\';
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        const std::wstring root = windows::toUtf16(volumes[i].rootPath);
        if (root.empty() || root.size() > path.size())
            continue;
        bool holds = true;
        for (std::size_t k = 0; k < root.size() && holds; ++k)
            holds = asciiLower(root[k]) == asciiLower(path[k]);
        if (holds)
            return int(i);
    }
    return -1;
}

} // namespace talvino
