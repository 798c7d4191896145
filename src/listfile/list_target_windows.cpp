#include "listfile/list_target.h"

#include "browse/folder_path.h"
#include "browse/mp3_folder.h"
#include "listfile/list_errors.h"
#include "utf16.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace talvino {

namespace {

std::wstring baseName(const std::wstring &path)
{
    const auto separator = path.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// The path as Windows will use it: absolute, trailing dots and blanks of
// the name dropped, so "Lied.mp3." is seen as the "Lied.mp3" it becomes.
std::wstring fullPath(const std::wstring &path)
{
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return path;
    full.resize(length);
    return full;
}

// The volume and file index that tell one file from every other, whatever
// name or link leads to it.
struct FileIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    bool operator==(const FileIdentity &) const = default;
};

bool identify(const std::wstring &path, FileIdentity &identity)
{
    // No access asked for: the identity needs none, and others keep theirs.
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (known)
        identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return known;
}

bool isListedFile(const std::wstring &target, const std::string &folder, const std::vector<std::string> &names)
{
    FileIdentity targetIdentity;
    if (!identify(target, targetIdentity))
        return false;
    FileIdentity identity;
    for (const std::string &name : names)
        if (identify(toUtf16(joinPath(folder, name)), identity) && identity == targetIdentity)
            return true;
    return false;
}

} // namespace

ListTarget checkListTarget(const std::string &path, const std::string &folder, const std::vector<std::string> &names)
{
    ListTarget target;
    target.path = path;
    if (path == "-") {
        target.kind = ListTargetKind::standardOutput;
        return target;
    }
    if (path.empty())
        throw EFCreateError(path);
    const std::wstring given = toUtf16(path);
    const std::wstring full = fullPath(given);
    if (hasMp3Extension(toUtf8(baseName(given))) || hasMp3Extension(toUtf8(baseName(full))))
        throw EMp3TargetError(path);

    const DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // Windows has no devices or FIFOs among files: an existing target is
        // a regular file to replace, or nothing to write at all.
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            throw EFCreateError(path);
        if (isListedFile(full, folder, names))
            throw EMp3TargetError(path);
    }
    target.filePath = path;
    return target;
}

} // namespace talvino
