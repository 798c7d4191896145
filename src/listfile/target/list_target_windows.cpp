#include "listfile/target/target_checks.h"

#include "common/ascii_case.h"
#include "common/mp3_extension.h"
#include "common/path.h"
#include "listfile/list_errors.h"
#include "listfile/write/temporary_file.h"
#include "platform/windows/win32.h"

#include <algorithm>
#include <array>
#include <set>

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
        throw EFCreateError(target.path, int(GetLastError()));
    target.kind = ListTargetKind::writeInto;
    target.filePath = windows::toUtf8(device);
    return target;
}

// The file a name or handle leads to, as the rule looks at it.
struct OpenTarget {
    BY_HANDLE_FILE_INFORMATION info{};
    std::wstring final; // its final path, where the system tells it
};

bool describe(HANDLE file, OpenTarget &target)
{
    if (!GetFileInformationByHandle(file, &target.info))
        return false;
    if (!windows::finalPath(file, target.final))
        target.final.clear();
    return true;
}

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION &info)
{
    return {info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// An MP3 is never written, by whatever name or link it is reached: decided
// on the file itself.
void refuseMp3(HANDLE file, const OpenTarget &target, const ListedFiles &listed, const std::string &path)
{
    if (isMp3ByAnyName(file, target.info, target.final) || isListedFile(listed, identityOf(target.info)))
        throw EMp3TargetError(path);
}

// A standard stream that is a file: the same rule as for a file named,
// asked of its handle (final path, volume and file index), whatever name
// the shell opened.
void refuseMp3Stream(HANDLE stream, const ListedFiles &listed, const std::string &path)
{
    if (stream == INVALID_HANDLE_VALUE || stream == nullptr || GetFileType(stream) != FILE_TYPE_DISK)
        return;
    // A handle the system cannot describe (wine's for a descriptor of its
    // host) is written as it is: nothing tells what it is.
    OpenTarget file;
    if (!describe(stream, file))
        return;
    // The names of its links are asked of a handle opened for that.
    windows::Handle named;
    if (!file.final.empty())
        named.reset(openForIdentity(file.final));
    refuseMp3(named.isOpen() ? named.get() : stream, file, listed, path);
}

// The list may be written where it is: the existing file opened as the
// replace needs it, and a file made in its folder, so that a refusal (the
// folder's or the file's permissions, a medium that is read-only, another
// program holding the list open) comes at once, not after every file was
// read.
void checkWritable(const std::wstring &existing, const std::wstring &folder, std::wstring_view name,
                   const std::string &path)
{
    if (!existing.empty()) {
        const windows::Handle file(CreateFileW(existing.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
        if (!file.isOpen()) {
            const DWORD error = GetLastError();
            if (isHeldByAnother(error))
                throw EListInOutError(int(error));
            throw EFCreateError(path, int(error));
        }
    }
    TemporaryFile probe;
    if (const DWORD error = probe.create(folder, name))
        throw EFCreateError(path, int(error));
}

// The folder part of a path in its long form, its final "\" kept.
std::wstring folderOf(const std::wstring &path)
{
    const std::size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

} // namespace

// Standard output is written as it is, unless it is a file: then the same
// rule holds as for a file named, so that "talvino-liste >> Lied.mp3"
// writes nothing.
ListTarget checkStandardOutput(ListTarget target, const ListedFiles &listed)
{
    refuseMp3Stream(GetStdHandle(STD_OUTPUT_HANDLE), listed, target.path);
    return target;
}

bool standardErrorIsMp3()
{
    static const bool mp3 = [] {
        const std::string none;
        const std::vector<std::string> names;
        try {
            refuseMp3Stream(GetStdHandle(STD_ERROR_HANDLE), ListSource(none, names), "-");
        } catch (const EMp3TargetError &) {
            return true;
        }
        return false;
    }();
    return mp3;
}

// Windows has no FIFOs or descriptor names among files. The rule refuses
// MP3 names, also with the trailing dots and blanks Windows drops
// ("Lied.mp3." opens "Lied.mp3" where the long form is not used), and
// every file that is an MP3 whatever the name given: through a symlink or
// junction (its final path), by another name (a hard link) or as one of the
// listed files (same volume and file index). It refuses folders, read-only
// files, names in a folder that does not exist, and what the user may not
// write (the list's or the folder's permissions) or another program holds
// open (with Windows' number, 32). It writes into NUL and CON (the console)
// as Linux writes into /dev/null and a terminal, and refuses the other
// device names and every stream name ("Liste.csv:x", which would write into
// another file; a stream of an MP3, "Lied.mp3::$DATA" among them, counts as
// the MP3). Any other file is replaced: at its final path, links followed
// and 8.3 names in their long form, which is what filePath holds.
ListTarget checkNamedTarget(ListTarget target, const ListedFiles &listed)
{
    const std::string &path = target.path;
    const std::wstring given = windows::toUtf16(path);

    const PathParts parts = partsOf(given);
    std::wstring stripped;
    if (!windows::fullPath(std::wstring(parts.file), stripped))
        stripped = parts.file;
    if (hasMp3Extension(parts.file) || hasMp3Extension(stripped))
        throw EMp3TargetError(path);
    if (parts.stream) {
        // A stream of a file is a part of it.
        const windows::Handle file(openForIdentity(windows::longPath(parts.file)));
        OpenTarget streamOf;
        if (file.isOpen() && describe(file.get(), streamOf))
            refuseMp3(file.get(), streamOf, listed, path);
        throw EFCreateError(path, cause::ReservedName);
    }
    switch (deviceName(parts.file)) {
    case DeviceName::nul: return deviceTarget(std::move(target), L"\\\\.\\NUL");
    case DeviceName::console: return deviceTarget(std::move(target), L"CONOUT$");
    case DeviceName::other: throw EFCreateError(path, cause::ReservedName);
    case DeviceName::none: break;
    }
    if (parts.deviceSpace)
        throw EFCreateError(path, cause::ReservedName);

    const std::wstring full = windows::longPath(given);
    const std::wstring folder = folderOf(full);
    const std::wstring_view name = std::wstring_view(full).substr(folder.size());
    if (folder.empty() || name.empty())
        throw EFCreateError(path, cause::NoName);
    const windows::Handle existing(openForIdentity(full));
    if (existing.isOpen()) {
        OpenTarget file;
        if (!describe(existing.get(), file))
            throw EFCreateError(path, int(GetLastError()));
        refuseMp3(existing.get(), file, listed, path);
        // An existing target is a regular file to replace, or nothing to
        // write at all.
        if (const int refused = refusalOf(file.info.dwFileAttributes))
            throw EFCreateError(path, refused);
        const std::wstring written = file.final.empty() ? full : file.final;
        const std::wstring writtenFolder = folderOf(written);
        checkWritable(written, writtenFolder, std::wstring_view(written).substr(writtenFolder.size()), path);
        target.filePath = windows::toUtf8(written);
        return target;
    }
    const DWORD error = GetLastError();
    if (isHeldByAnother(error))
        throw EListInOutError(int(error));
    if (error != ERROR_FILE_NOT_FOUND)
        throw EFCreateError(path, int(error));
    // A new list needs its folder, named as the system names it (links
    // followed, no 8.3 names).
    const windows::Handle parent(openForIdentity(folder));
    OpenTarget folderFile;
    if (!parent.isOpen() || !describe(parent.get(), folderFile))
        throw EFCreateError(path, int(GetLastError()));
    if (!(folderFile.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        throw EFCreateError(path, ERROR_DIRECTORY);
    std::wstring writtenFolder = folderFile.final.empty() ? folder : folderFile.final;
    if (writtenFolder.back() != L'\\')
        writtenFolder += L'\\';
    checkWritable(std::wstring(), writtenFolder, name, path);
    target.filePath = windows::toUtf8(writtenFolder + std::wstring(name));
    return target;
}

// Whether a target is one of the listed files.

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
