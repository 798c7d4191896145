#include "listfile/target/target_checks.h"

#include "common/ascii_case.h"
#include "common/mp3_extension.h"
#include "common/path.h"
#include "listfile/list_errors.h"
#include "platform/windows/win32.h"

#include <algorithm>
#include <array>

namespace talvino {

namespace {

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// What a path is, read from its text alone, as Windows reads it.
struct PathParts {
    std::wstring_view file; // up to a stream's ":", if any
    bool stream = false; // a ":" after the drive part
    bool deviceSpace = false; // "\\.\": a device, never a file
};

PathParts partsOf(std::wstring_view path)
{
    PathParts parts;
    std::size_t rest = 0;
    if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && (path[2] == L'?' || path[2] == L'.')
        && isSeparator(path[3])) {
        parts.deviceSpace = path[2] == L'.';
        rest = 4;
    }
    // The drive part: a letter and its colon.
    if (path.size() >= rest + 2 && path[rest + 1] == L':' && asciiLower(path[rest]) >= L'a'
        && asciiLower(path[rest]) <= L'z')
        rest += 2;
    const std::size_t colon = path.find(L':', rest);
    parts.stream = colon != std::wstring_view::npos;
    parts.file = path.substr(0, colon);
    return parts;
}

enum class DeviceName { none, nul, console, other };

// The device a name means wherever it stands, as Windows 10 reads it: CON,
// PRN, AUX, NUL, COM0 to COM9 and LPT0 to LPT9 (also with the superscript
// digits 1, 2 and 3), in any letter case, with any extension and with
// trailing dots and blanks. Windows 11 no longer takes "nul.txt" for a
// device, but older Windows does, and a file of that name would be a trap
// for every other program: only the bare names are written into.
DeviceName deviceName(std::wstring_view file)
{
    // The last name, after the folders and the drive's colon.
    const std::size_t before = file.find_last_of(L"\\/:");
    std::wstring_view name = before == std::wstring_view::npos ? file : file.substr(before + 1);
    while (!name.empty() && (name.back() == L'.' || name.back() == L' '))
        name.remove_suffix(1);
    const std::size_t dot = name.find(L'.');
    const bool bare = dot == std::wstring_view::npos;
    std::wstring stem(name.substr(0, dot));
    while (!stem.empty() && stem.back() == L' ')
        stem.pop_back();
    for (wchar_t &c : stem)
        c = asciiLower(c);
    if (stem == L"nul" || stem == L"con")
        return !bare ? DeviceName::other : stem == L"nul" ? DeviceName::nul : DeviceName::console;
    if (stem == L"aux" || stem == L"prn")
        return DeviceName::other;
    if (stem.size() == 4 && (stem.compare(0, 3, L"com") == 0 || stem.compare(0, 3, L"lpt") == 0)) {
        // 0 too, which Windows' own naming rules reserve.
        constexpr std::array<wchar_t, 3> superscripts{L'\u00B9', L'\u00B2', L'\u00B3'};
        const wchar_t digit = stem[3];
        if ((digit >= L'0' && digit <= L'9')
            || std::find(superscripts.begin(), superscripts.end(), digit) != superscripts.end())
            return DeviceName::other;
    }
    return DeviceName::none;
}

// A device written into: opened once now, so that one that cannot be
// written (CON without a console) is refused before any file is read.
ListTarget deviceTarget(ListTarget target, const wchar_t *device)
{
    const windows::Handle opened(CreateFileW(device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             nullptr, OPEN_EXISTING, 0, nullptr));
    if (!opened.isOpen())
        throw EFCreateError(target.path);
    target.kind = ListTargetKind::writeInto;
    target.filePath = windows::toUtf8(device);
    return target;
}

} // namespace

// Standard output is the handle the program was given, written as it is.
ListTarget checkStandardOutput(ListTarget target, const ListedFiles &)
{
    return target;
}

// Windows has no FIFOs or descriptor names among files. The rule refuses
// MP3 names, also with the trailing dots and blanks Windows drops
// ("Lied.mp3." opens "Lied.mp3"), folders, read-only files, names in a
// folder that does not exist, and the listed files themselves under any
// name (same volume and file index). It writes into NUL and CON (the
// console) as Linux writes into /dev/null and a terminal, and refuses the
// other device names and every stream name ("Liste.csv:x", which would
// write into another file; a stream of an MP3, "Lied.mp3::$DATA" among
// them, counts as the MP3). Any other file is replaced.
ListTarget checkNamedTarget(ListTarget target, const ListedFiles &listed)
{
    const std::string &path = target.path;
    const std::wstring given = windows::toUtf16(path);

    const PathParts parts = partsOf(given);
    std::wstring file;
    if (!windows::fullPath(std::wstring(parts.file), file))
        file = parts.file;
    if (hasMp3Extension(parts.file) || hasMp3Extension(file)
        || (parts.stream && isListedFile(listed, std::wstring(parts.file))))
        throw EMp3TargetError(path);
    if (parts.stream)
        throw EFCreateError(path);
    switch (deviceName(parts.file)) {
    case DeviceName::nul: return deviceTarget(std::move(target), L"\\\\.\\NUL");
    case DeviceName::console: return deviceTarget(std::move(target), L"CONOUT$");
    case DeviceName::other: throw EFCreateError(path);
    case DeviceName::none: break;
    }
    if (parts.deviceSpace)
        throw EFCreateError(path);

    const std::wstring full = windows::longPath(file);
    const DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // An existing target is a regular file to replace, or nothing to
        // write at all.
        if (refusesList(attributes))
            throw EFCreateError(path);
        if (isListedFile(listed, full))
            throw EMp3TargetError(path);
    } else {
        // A new list needs its folder.
        const std::size_t slash = full.rfind(L'\\');
        const DWORD folderAttributes = slash == std::wstring::npos
                                               ? INVALID_FILE_ATTRIBUTES
                                               : GetFileAttributesW(full.substr(0, slash + 1).c_str());
        if (folderAttributes == INVALID_FILE_ATTRIBUTES || !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY))
            throw EFCreateError(path);
    }
    target.filePath = path;
    return target;
}

// Whether a target is one of the listed files.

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
