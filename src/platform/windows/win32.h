#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

// What the program's Windows files need from Win32 alike. Each concept's own
// Win32 code lives beside its portable declaration, in its _windows.cpp file.
namespace talvino::windows {

// Paths and names travel through the program as UTF-8 and meet the system
// as UTF-16, the form every W function takes.
std::wstring toUtf16(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

// Asks a W function that fills a buffer (GetCurrentDirectoryW and the like)
// for its text. Such a function returns the text's length when the buffer
// held it, else the size it needs, which may have grown by the next call
// (another thread changed the working directory), or 0 on failure. False on
// failure, with GetLastError() telling why.
template <typename Fill>
bool systemText(Fill fill, std::wstring &text)
{
    DWORD size = fill(0, nullptr);
    while (size != 0) {
        text.assign(size, L'\0');
        const DWORD length = fill(size, text.data());
        if (length == 0)
            break;
        if (length < size) {
            text.resize(length);
            return true;
        }
        // Never the same size again, whatever the function counts.
        size = std::max<DWORD>(length, size + 1);
    }
    text.clear();
    return false;
}

// The absolute form of path, as Windows will open it: "." and ".." resolved,
// trailing dots and blanks of the name dropped, so "Lied.mp3. " is the
// "Lied.mp3" it opens. False when the system cannot tell; GetLastError()
// says why.
bool fullPath(const std::wstring &path, std::wstring &full);

// The form of path that Windows takes at any length, for every call that
// names a file or folder: "\\?\" and the full path (C:\Musik becomes
// \\?\C:\Musik, a share \\server\share becomes \\?\UNC\server\share),
// which lifts the limit of 260 characters. It is built from the parts as
// given: "/" turned into "\", "." and ".." resolved, a relative path joined
// to the working directory (a drive's own for "D:Musik"), and every name
// kept whole, trailing dots and blanks included ("Album.", "Best of...",
// "Live "), which GetFullPathNameW would drop, and so name another folder or
// none. A path already so marked stays as it is, and so does a name the
// system takes for a device (NUL becomes \\.\NUL). A path that cannot be
// made full comes back as given, and one holding a NUL (which would end it
// early) empty, so that the call it is meant for fails with the system's own
// error.
std::wstring longPath(std::wstring_view path);
std::wstring longPath(std::string_view utf8);

// A path without the "\\?\" of its long form (\\?\UNC\server\share is
// \\server\share again), as the program shows paths; any other as it is.
std::wstring withoutLongForm(std::wstring path);

// Whether a name of path ends in a dot or a blank ("Album.", "Live "):
// Windows drops those from a plain path, so that such a folder is reached
// only by the long form.
bool hasTrimmedName(std::wstring_view path);

// The path of an open file or folder as the system names it, every link
// followed and each name in its long form (no 8.3 names), itself in the long
// form. False when the system cannot tell.
bool finalPath(HANDLE handle, std::wstring &path);

// One entry of a folder as the folder's own read gives it: no file is
// opened for it.
struct FolderEntry {
    std::wstring_view name;
    DWORD attributes = 0;
    // The file index on the folder's volume, as GetFileInformationByHandle
    // gives it; 0 where the file system has none to give.
    unsigned long long fileIndex = 0;
};

// Reads the whole of an open folder (opened with FILE_LIST_DIRECTORY),
// handing each entry to visit, "." and ".." among them. 0, or the Windows
// error number that stopped the read.
template <typename Visit>
DWORD readFolderEntries(HANDLE folder, Visit visit);

// True for the root of a drive (C:\) or of a network share (\\server\share\).
bool isRootPath(std::wstring_view path);

// A folder as the program names it: a root keeps its final "\" (C:\), every
// other folder has none (C:\Musik).
std::wstring withoutFinalSeparator(std::wstring folder);

// Writes all of bytes to handle, in pieces a console or pipe takes. 0, or
// the Windows error number of the write that failed (ERROR_DISK_FULL for
// one that took no byte).
DWORD writeAll(HANDLE handle, std::string_view bytes);

// Closes a handle (CloseHandle) on every way out of a function.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE)
        : handle_(handle)
    {}
    ~Handle() { close(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    HANDLE get() const { return handle_; }
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Takes handle, closing the one held before.
    void reset(HANDLE handle)
    {
        close();
        handle_ = handle;
    }
    // Closes it now, for a caller who must know that it closed: a written
    // file's last data may fail only here. True when nothing was open.
    bool close();

private:
    HANDLE handle_;
};

// While it lives, a drive without a medium makes calls fail with its error
// number instead of stopping the program in the system's "insert a disk"
// box.
class NoDiskPrompt {
public:
    NoDiskPrompt()
        : set_(SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_))
    {}
    ~NoDiskPrompt()
    {
        if (set_)
            SetThreadErrorMode(previous_, nullptr);
    }
    NoDiskPrompt(const NoDiskPrompt &) = delete;
    NoDiskPrompt &operator=(const NoDiskPrompt &) = delete;

private:
    DWORD previous_ = 0; // declared before set_, whose initializer writes here
    bool set_;
};

template <typename Visit>
DWORD readFolderEntries(HANDLE folder, Visit visit)
{
    // Many entries per call, in memory aligned as the entries need.
    std::vector<unsigned char> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS level = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(folder, level, buffer.data(), DWORD(buffer.size()))) {
            const DWORD error = GetLastError();
            // The end, or (a drive's empty root, which has no "." either) no
            // entry at all.
            if (error == ERROR_NO_MORE_FILES || (error == ERROR_FILE_NOT_FOUND && level != FileIdBothDirectoryInfo))
                return 0;
            return error;
        }
        level = FileIdBothDirectoryInfo;
        const unsigned char *at = buffer.data();
        for (;;) {
            const auto *entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(at);
            FolderEntry found;
            found.name = std::wstring_view(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            found.attributes = entry->FileAttributes;
            found.fileIndex = static_cast<unsigned long long>(entry->FileId.QuadPart);
            visit(static_cast<const FolderEntry &>(found));
            if (entry->NextEntryOffset == 0)
                break;
            at += entry->NextEntryOffset;
        }
    }
}

} // namespace talvino::windows
