#pragma once

#include "common/mp3_extension.h"
#include "platform/windows/win32.h"

#include <string>
#include <vector>

namespace talvino {

// What stands where a list is to go and is never replaced: a folder, or a
// file marked read-only, which no user may write, an administrator
// neither. The target rule and the writer both ask this, the writer again
// just before it writes.
inline bool refusesList(DWORD attributes)
{
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

// Errors the system gives a file that another program holds: reported
// with their number, as they are for an MP3 that cannot be read.
inline bool isHeldByAnother(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

namespace detail {

// The names of a file's hard links, as NtQueryInformationFile gives them
// (FileHardLinkInformation); each without its folder.
struct LinkEntry {
    ULONG nextEntryOffset;
    LONGLONG parentFileId;
    ULONG fileNameLength;
    WCHAR fileName[1];
};
struct LinksInformation {
    ULONG bytesNeeded;
    ULONG entriesReturned;
    LinkEntry entry;
};

} // namespace detail

// Whether any of an open file's names ends in ".mp3": the one it was opened
// by, the path it leads to through every link (a symlink, a junction) and
// the name of each of its hard links. A file of several names that the
// system cannot list counts as one: any of them may be an MP3's.
inline bool isMp3ByAnyName(HANDLE file, const BY_HANDLE_FILE_INFORMATION &info, const std::wstring &final)
{
    if (hasMp3Extension(final))
        return true;
    if (info.nNumberOfLinks <= 1)
        return false;
    using Query = LONG(WINAPI *)(HANDLE, void *, void *, ULONG, ULONG);
    const auto query = reinterpret_cast<Query>(
            reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    if (!query)
        return true;
    constexpr ULONG FileHardLinkInformation = 46;
    constexpr LONG BufferOverflow = LONG(0x80000005);
    std::vector<ULONGLONG> buffer(512); // aligned as the entries need
    ULONG_PTR status[2] = {};
    LONG result = query(file, status, buffer.data(), ULONG(buffer.size() * sizeof(ULONGLONG)), FileHardLinkInformation);
    if (result == BufferOverflow) {
        const auto *head = reinterpret_cast<const detail::LinksInformation *>(buffer.data());
        buffer.resize(head->bytesNeeded / sizeof(ULONGLONG) + 1);
        result = query(file, status, buffer.data(), ULONG(buffer.size() * sizeof(ULONGLONG)), FileHardLinkInformation);
    }
    if (result < 0)
        return true;
    const auto *head = reinterpret_cast<const detail::LinksInformation *>(buffer.data());
    const auto *at = reinterpret_cast<const unsigned char *>(&head->entry);
    for (ULONG i = 0; i < head->entriesReturned; ++i) {
        const auto *entry = reinterpret_cast<const detail::LinkEntry *>(at);
        if (hasMp3Extension(std::wstring_view(entry->fileName, entry->fileNameLength)))
            return true;
        if (entry->nextEntryOffset == 0)
            break;
        at += entry->nextEntryOffset;
    }
    return false;
}

// Opens what a path leads to, links followed, for its attributes, identity
// and names alone: no access to its data, and no other program's is
// disturbed.
inline HANDLE openForIdentity(const std::wstring &longPath)
{
    return CreateFileW(longPath.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace talvino
