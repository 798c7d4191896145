#pragma once

#include "listfile/list_source.h"
#include "listfile/target/list_target.h"

#include <functional>
#include <optional>
#include <string>

#ifdef _WIN32
#include "common/failure_cause.h"
#include "common/mp3_extension.h"
#include "platform/windows/win32.h"

#include <vector>
#else
struct stat;
struct statfs;
#endif

// What each system decides of a target its own way, once the rule every
// system shares (list_target.cpp) has let it pass, and the checks the
// writer asks again just before it writes. target holds the path as given.
namespace talvino {

// Standard output ("-"): target's kind is standardOutput.
ListTarget checkStandardOutput(ListTarget target, const ListedFiles &listed);

// Any other name: one that is not empty, holds no NUL and does not end in
// ".mp3".
ListTarget checkNamedTarget(ListTarget target, const ListedFiles &listed);

// Whether a target is one of the listed files: on POSIX the file of that
// stat, told by device and inode; on Windows the
// file at that path, told by volume and file index.
#ifdef _WIN32
bool isListedFile(const ListedFiles &listed, const FileIdentity &target);

// What stands where a list is to go and is never replaced: a folder, or a
// file marked read-only, which no user may write, an administrator
// neither. Its cause (failure_cause.h), else 0.
inline int refusalOf(DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return cause::Folder;
    return (attributes & FILE_ATTRIBUTE_READONLY) ? cause::ReadOnlyFile : cause::None;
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
#else
bool isListedFile(const ListedFiles &listed, const struct stat &target);

// What the user may do with a list and its folder (list_target_posix.cpp),
// asked of the system as the writer will meet it: with the effective
// user's rights, root's too.

// Whether the user may write the file at path.
bool mayWrite(const std::string &path);

// A read-only list is never replaced nor written, also not by root, who may
// write anything: one without any write permission counts as read-only, as
// does one the user may not write. file is its stat. The cause
// (failure_cause.h) of a read-only list, else 0.
int readOnlyCause(const std::string &path, const struct stat &file);

// Whether the file or folder is append-only or immutable (chattr +a, +i):
// nothing may replace, rename or shorten it, also not root.
bool isProtected(const std::string &path);

// Whether a new file can be made in folder: an unnamed one is made and
// dropped again, which leaves nothing behind. Where the file system makes
// no unnamed files, the folder's permissions tell. 0 where it can, else the
// system's error.
int newFileCause(const std::string &folder);

// A sticky folder (/tmp) lets only the owner of a file, of the folder, or
// root remove the file or rename another over it.
bool mayRenameOver(const struct stat &folder, const struct stat &file);

// Whether the shell's ">" may open the file in its folder. Linux keeps
// anyone from opening, in a sticky folder that others may write, a file
// that belongs neither to them nor to the folder's owner, when
// fs.protected_regular says so: such a file may be a trap, not a list.
bool shellMayOpen(const struct stat &folder, const struct stat &file);

// A file system of the kernel's (proc, sysfs and their kind): its files are
// settings and controls, and take no list (writing some of them changes
// the system).
bool isKernelFileSystem(const struct statfs &fs);

// Refuses the target given as given (EFCreateError) where path, a file or
// a folder, is on such a file system.
void refuseKernelFile(const std::string &path, const std::string &given);

// Walks from path along the symlinks it names, one link at a time, as the
// system follows them, also to a dangling last one; folders on the way stay
// as they are. Each path on the way goes to stop, path itself first; the
// walk ends at the first for which stop is true, else at the first that is
// no symlink, and gives that path. Nothing after as many links as the
// system follows (a loop). A link that cannot be read refuses the target
// given as path (EFCreateError).
std::optional<std::string> walkLinks(const std::string &path, const std::function<bool(const std::string &)> &stop);

// The file that path really names, once every symlink is followed. A loop
// of symlinks refuses it (EFCreateError).
std::string followLinks(const std::string &path);

// The descriptor that path, or a symlink on its way, names directly
// (descriptor_target_posix.cpp): /dev/stdin, /dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N or /proc/<this process>/fd/N. -1 when none
// does.
int descriptorOnTheWay(const std::string &path);

// Standard output ("-") or a named descriptor as the target: that very
// descriptor, written where it points, so that appending to a log keeps
// the log. Only a descriptor the program was given when it started counts;
// any other (one the program opened itself) is refused, as is a descriptor
// open for reading only, a folder, a block device, a file of the kernel's
// and a socket, unless the socket is a pipe's. A regular file there is
// checked as a named one would be, by the name the system gives the
// descriptor and by its other names: an MP3 or a listed file is refused
// with EMp3TargetError, the rest with EFCreateError; a file with more hard
// links than one is refused, as writing into it would change them all.
ListTarget descriptorTarget(ListTarget target, int fd, const ListedFiles &listed);

// The names a regular file has besides the one a list's target gives
// (other_names_posix.cpp). No call lists a file's hard links, so where it
// has more than one, any of the others may be an MP3's; where another file
// is mounted over the target's name (a bind mount), the file's own name is
// the one it has where it comes from.
struct OtherNames {
    // More hard links than the one named: replacing the file leaves the
    // others as they were, writing into it would change each of them.
    bool hardLinks = false;
    // Mounted over the name: it can be written into, never renamed over.
    bool mounted = false;
};

// The other names of the regular file open as fd (in any mode, O_PATH
// too), whose stat is file, named path by the target. A file that has any
// is an MP3 for a list where the name it is mounted from ends in ".mp3" or
// where its bytes are an MP3's (an ID3v2 header or an MPEG audio frame at
// its start, an ID3v1 tag at its end): that throws EMp3TargetError for
// path. A mount whose source the system does not tell (no /proc) throws
// EFCreateError: it cannot be told from an MP3's.
OtherNames otherNames(int fd, const struct stat &file, const std::string &path);
#endif

} // namespace talvino
