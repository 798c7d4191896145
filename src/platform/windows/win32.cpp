/*
 * Helpers for the program's Win32 calls: text conversion, path shaping, complete writes and
 * closing a handle. The core is longPath, which resolves a path to its absolute form and then adds
 * the prefix that lifts the MAX_PATH limit. The order matters, because the system no longer
 * resolves "..", relative names or forward slashes once the prefix is there.
 */
#include "platform/windows/win32.h"

namespace talvino::windows {

std::wstring toUtf16(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring text(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), length);
    return text;
}

std::string toUtf8(std::wstring_view utf16)
{
    if (utf16.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string text(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), text.data(), length, nullptr, nullptr);
    return text;
}

bool fullPath(const std::wstring &path, std::wstring &full)
{
    // The lambda passes path along, leaving systemText to supply the buffer and its size.
    return systemText(
            [&path](DWORD size, wchar_t *buffer) { return GetFullPathNameW(path.c_str(), size, buffer, nullptr); },
            full);
}

namespace {

bool startsWith(std::wstring_view text, std::wstring_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Names the system takes as they are: "\\?\" and "\??\" pass no rule of
// Win32's, "\\.\" names a device.
bool isMarkedPath(std::wstring_view path)
{
    return startsWith(path, L"\\\\?\\") || startsWith(path, L"\\??\\") || startsWith(path, L"\\\\.\\");
}

} // namespace

// "C:\Musik\a.mp3" becomes "\\?\C:\Musik\a.mp3", and "\\server\share\a.mp3" becomes
// "\\?\UNC\server\share\a.mp3". A path that cannot be resolved comes back unchanged; one with a
// NUL inside gives an empty string.
std::wstring longPath(std::wstring_view path)
{
    // A NUL would end the name early, and name another file.
    if (path.find(L'\0') != std::wstring_view::npos)
        return {};
    if (isMarkedPath(path))
        return std::wstring(path);
    std::wstring full;
    if (path.empty() || !fullPath(std::wstring(path), full))
        return std::wstring(path);
    // Resolving can itself yield a device path: "NUL" may turn into "\\.\NUL", which must not get
    // a second prefix.
    if (isMarkedPath(full))
        return full;
    if (startsWith(full, L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        return L"\\\\?\\" + full;
    return full;
}

std::wstring longPath(std::string_view utf8)
{
    return longPath(std::wstring_view(toUtf16(utf8)));
}

bool isRootPath(std::wstring_view path)
{
    if (path.size() == 3 && path[1] == L':' && path[2] == L'\\')
        return true;
    // \\server\share\ : two separators after the leading pair, the last one final.
    if (path.size() > 2 && path.substr(0, 2) == L"\\\\" && path.back() == L'\\') {
        const std::size_t server = path.find(L'\\', 2);
        // For "\\server\share\" the separators are at 8 and 14, and 14 is the last index.
        // "\\server\\" has no share name between them and is no root.
        return server != std::wstring_view::npos && server + 1 < path.size() - 1
               && path.find(L'\\', server + 1) == path.size() - 1;
    }
    return false;
}

std::wstring withoutFinalSeparator(std::wstring folder)
{
    // "C:\Musik\" loses its backslash but "C:\" keeps it, as "C:" alone means the current folder
    // of that drive.
    if (folder.size() > 1 && folder.back() == L'\\' && !isRootPath(folder))
        folder.pop_back();
    return folder;
}

DWORD writeAll(HANDLE handle, std::string_view bytes)
{
    while (!bytes.empty()) {
        const DWORD piece = DWORD(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), piece, &written, nullptr))
            return GetLastError();
        // Without this a write that takes nothing would loop forever.
        if (written == 0)
            return ERROR_DISK_FULL;
        bytes.remove_prefix(written);
    }
    return 0;
}

bool Handle::close()
{
    if (handle_ == INVALID_HANDLE_VALUE)
        return true;
    const BOOL closed = CloseHandle(handle_);
    // Cleared even after a failed close, so a second call does nothing and returns true.
    handle_ = INVALID_HANDLE_VALUE;
    return closed != 0;
}

} // namespace talvino::windows
