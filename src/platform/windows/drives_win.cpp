/*
 * Builds the rows of the drive box from the root folders Windows lists. The list arrives as one
 * block of NUL-separated roots, which is cut apart and turned into one row per drive, with the
 * drive type choosing whether a label, a share name or nothing follows the letter. The thread's
 * error mode is changed around the loop, because asking for a label touches the medium, and is put
 * back afterwards.
 */
#include "drives_win.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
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

std::wstring shareName(wchar_t letter)
{
    // The connection is looked up by "X:", without the backslash that a root folder carries.
    const wchar_t device[] = {letter, L':', L'\0'};
    DWORD size = MAX_PATH + 1;
    std::wstring remote(size, L'\0');
    DWORD result = WNetGetConnectionW(device, remote.data(), &size);
    // On this result size holds the length the name needs, so one retry with that size follows.
    if (result == ERROR_MORE_DATA) {
        remote.assign(size, L'\0');
        result = WNetGetConnectionW(device, remote.data(), &size);
    }
    if (result != NO_ERROR)
        return {};
    // The buffer is longer than the name, so it is cut at the first NUL.
    remote.resize(remote.find(L'\0'));
    return remote;
}

} // namespace

std::vector<DriveRowWin> listDrivesWin()
{
    std::vector<DriveRowWin> rows;
    // "A:\<NUL>C:\<NUL>...<NUL><NUL>"
    DWORD size = GetLogicalDriveStringsW(0, nullptr);
    std::wstring roots;
    while (size != 0) {
        roots.assign(size, L'\0');
        const DWORD length = GetLogicalDriveStringsW(size, roots.data());
        // A length below size means the text fitted and excludes the final NUL: for "A:\" and
        // "C:\" the query asks for 9 and the fill returns 8. Otherwise length is the room now
        // needed.
        if (length == 0 || length < size) {
            roots.resize(length);
            break;
        }
        size = length + 1;
    }

    // An empty CD drive must give empty brackets, not the system's
    // "insert a disk" box.
    DWORD previousMode = 0;
    const bool modeSet = SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previousMode);
    for (std::size_t start = 0; start < roots.size();) {
        const std::size_t end = roots.find(L'\0', start);
        const std::wstring root = roots.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        start = end == std::wstring::npos ? roots.size() : end + 1;
        if (root.size() < 2 || root[1] != L':')
            continue;

        const wchar_t letter = root[0];
        const wchar_t lower = (letter >= L'A' && letter <= L'Z') ? wchar_t(letter - L'A' + L'a') : letter;
        std::wstring text{lower, L':'};
        switch (GetDriveTypeW(root.c_str())) {
        case DRIVE_REMOVABLE:
            break;
        case DRIVE_FIXED:
        case DRIVE_CDROM:
        case DRIVE_RAMDISK:
            text += L" [" + volumeLabel(root) + L"]";
            break;
        case DRIVE_REMOTE: {
            const std::wstring share = shareName(letter);
            if (!share.empty())
                text += L" " + share;
            break;
        }
        default: // unknown type, or no root folder
            // Continues the loop over the roots, not just the switch, so no row is added.
            continue;
        }
        rows.push_back({root, std::move(text)});
    }
    if (modeSet)
        SetThreadErrorMode(previousMode, nullptr);
    return rows;
}

} // namespace talvino
