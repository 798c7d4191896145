/*
 * Replaces a file through a temporary one, so that the target is not touched until all the new
 * bytes are on disk. The path is first made absolute and every refusal is decided on it before
 * anything is created. Then the temporary file is created, written, flushed, closed and moved, in
 * that order, and its destructor clears up after whichever step fails. Failures up to creation are
 * reported as Create, later ones as Write.
 */
#include "safe_write_win.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cwchar>

namespace talvino {

namespace {

SafeWriteResultWin failed(SafeWriteFailureWin failure, DWORD error)
{
    return {failure, error};
}

bool endsWithMp3(std::wstring_view name)
{
    constexpr std::wstring_view extension = L".mp3";
    if (name.size() < extension.size())
        return false;
    name.remove_prefix(name.size() - extension.size());
    return std::equal(name.begin(), name.end(), extension.begin(), [](wchar_t c, wchar_t e) {
        return ((c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c) == e;
    });
}

// The absolute form of path, as Windows will open it: "." and ".." resolved,
// trailing dots and blanks of the name dropped.
bool fullPath(const std::wstring &path, std::wstring &full)
{
    // The first call returns the room needed with the final NUL, the second the length without it.
    // A second result not below size means the path grew in between, and the loop tries again with
    // the new size.
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    while (size != 0) {
        full.assign(size, L'\0');
        const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
        if (length == 0)
            break;
        if (length < size) {
            full.resize(length);
            return true;
        }
        size = length;
    }
    return false;
}

// Owns the open handle and the file on disk. A valid handle_ means still open, a non-empty path_
// means still to be deleted, and each step that succeeds clears what no longer needs cleaning up.
class TemporaryFile {
public:
    ~TemporaryFile()
    {
        // The handle has to be closed before the delete, since the file was opened without sharing
        // and could not be deleted while open.
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
        if (!path_.empty())
            DeleteFileW(path_.c_str());
    }

    // Creates a new file beside target; never opens one that exists.
    DWORD create(const std::wstring &folder, std::wstring_view name)
    {
        const DWORD stamp = GetCurrentProcessId() ^ GetTickCount();
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            wchar_t suffix[32];
            // Gives names such as "~list.txt.0012ab3400.tmp". The last two hex digits are the
            // attempt, so each try of this call has a different name. At most 1 + 200 + 15 = 216
            // characters result.
            std::swprintf(suffix, 32, L".%08lx%02x.tmp", static_cast<unsigned long>(stamp), attempt);
            std::wstring candidate = folder;
            candidate += L'~';
            // Keeps the temporary name within the 255 characters a name may have.
            candidate += name.substr(0, 200);
            candidate += suffix;
            handle_ = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
            if (handle_ != INVALID_HANDLE_VALUE) {
                path_ = std::move(candidate);
                return 0;
            }
            const DWORD error = GetLastError();
            // Only a name already taken is worth another try; a missing folder or denied access
            // would fail the same way each time.
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                return error;
        }
        return ERROR_FILE_EXISTS;
    }

    DWORD writeAndFlush(std::string_view bytes)
    {
        while (!bytes.empty()) {
            // WriteFile takes a 32-bit count, so larger contents go out in pieces of at most 1
            // GiB.
            const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size(), 1u << 30));
            DWORD written = 0;
            if (!WriteFile(handle_, bytes.data(), chunk, &written, nullptr))
                return GetLastError();
            // Success without a byte written would otherwise repeat this loop forever.
            if (written == 0)
                return ERROR_DISK_FULL;
            bytes.remove_prefix(written);
        }
        // Must come before the move, or a power loss could leave the target's name on contents
        // that never reached the disk.
        if (!FlushFileBuffers(handle_))
            return GetLastError();
        const BOOL closed = CloseHandle(handle_);
        // Reset even when closing failed, so that the destructor does not close the handle a
        // second time.
        handle_ = INVALID_HANDLE_VALUE;
        return closed ? 0 : GetLastError();
    }

    DWORD moveOver(const std::wstring &target)
    {
        // Needs the handle closed by writeAndFlush, as the unshared open file could not be
        // renamed.
        if (!MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return GetLastError();
        // The temporary name no longer exists; an empty path_ keeps the destructor from deleting
        // anything.
        path_.clear();
        return 0;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::wstring path_;
};

} // namespace

SafeWriteResultWin writeFileSafelyWin(const std::wstring &path, std::string_view bytes)
{
    std::wstring target;
    if (path.empty() || !fullPath(path, target))
        return failed(SafeWriteFailureWin::Create, path.empty() ? ERROR_PATH_NOT_FOUND : GetLastError());

    const std::size_t slash = target.rfind(L'\\');
    // A path ending in a backslash, such as "C:\Musik\", names no file.
    if (slash == std::wstring::npos || slash + 1 == target.size())
        return failed(SafeWriteFailureWin::Create, ERROR_INVALID_NAME);
    const std::wstring folder = target.substr(0, slash + 1);
    const std::wstring_view name = std::wstring_view(target).substr(slash + 1);
    // "name:stream" would write into a stream of another file.
    if (name.find(L':') != std::wstring_view::npos)
        return failed(SafeWriteFailureWin::Create, ERROR_INVALID_NAME);
    // The resolved name catches "a.mp3." which Windows opens as "a.mp3"; the path as given is
    // tested as well.
    if (endsWithMp3(name) || endsWithMp3(path))
        return failed(SafeWriteFailureWin::Create, ERROR_ACCESS_DENIED);

    // A folder or a read-only file in the way is never replaced.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    // A missing target is fine, but any other failed query, a missing folder included, ends here
    // before a temporary file is made.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
            return failed(SafeWriteFailureWin::Create, ERROR_ACCESS_DENIED);
    } else if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
        return failed(SafeWriteFailureWin::Create, error);
    }

    TemporaryFile temporary;
    if (const DWORD error = temporary.create(folder, name))
        return failed(SafeWriteFailureWin::Create, error);
    if (const DWORD error = temporary.writeAndFlush(bytes))
        return failed(SafeWriteFailureWin::Write, error);
    if (const DWORD error = temporary.moveOver(target))
        return failed(SafeWriteFailureWin::Write, error);
    return {};
}

} // namespace talvino
