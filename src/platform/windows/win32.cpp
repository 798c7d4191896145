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

namespace {

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// The length of the root at the start of an absolute path: "C:\" or
// "\\server\share\" (its final separator counted where there is one); 0
// for any other path.
std::size_t rootLength(std::wstring_view path)
{
    if (path.size() >= 3 && path[1] == L':' && isSeparator(path[2]))
        return 3;
    if (path.size() < 3 || !isSeparator(path[0]) || !isSeparator(path[1]))
        return 0;
    std::size_t end = 2;
    for (int part = 0; part < 2 && end < path.size(); ++part) {
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        if (end < path.size())
            ++end;
    }
    return end;
}

// The absolute path a path that is not one stands for, with the working
// directory (or, for "D:Musik", drive D:'s own) before it; false when the
// system cannot tell.
bool absolutePath(std::wstring_view path, std::wstring &absolute)
{
    std::wstring current;
    if (!systemText(GetCurrentDirectoryW, current))
        return false;
    current = withoutLongForm(std::move(current));
    const bool onDrive = path.size() >= 2 && path[1] == L':';
    if (onDrive && !(current.size() >= 2 && current[1] == L':' && (current[0] | 0x20) == (path[0] | 0x20))) {
        // Another drive's working directory, which the system keeps itself.
        if (!fullPath(std::wstring(path.substr(0, 2)), current))
            return false;
    }
    if (onDrive)
        path.remove_prefix(2);
    else if (!path.empty() && isSeparator(path[0]))
        current.resize(std::min(current.size(), rootLength(current))); // "\Musik": from the root
    absolute = std::move(current);
    if (!absolute.empty() && !isSeparator(absolute.back()))
        absolute += L'\\';
    absolute += path;
    return rootLength(absolute) != 0;
}

} // namespace

std::wstring longPath(std::wstring_view path)
{
    // A NUL would end the name early, and name another file.
    if (path.find(L'\0') != std::wstring_view::npos)
        return {};
    if (path.empty() || isMarkedPath(path))
        return std::wstring(path);
    // Only the system knows which names are devices where (NUL, CON, and on
    // older Windows also nul.txt): it says so with the device's own name.
    std::wstring full;
    if (!fullPath(std::wstring(path), full))
        return std::wstring(path);
    if (isMarkedPath(full))
        return full;

    std::wstring absolute;
    if (rootLength(path) == 0) {
        if (!absolutePath(path, absolute))
            return std::wstring(path);
        path = absolute;
    }
    const std::size_t root = rootLength(path);
    std::wstring result = path[1] == L':' ? L"\\\\?\\" : L"\\\\?\\UNC\\";
    for (wchar_t c : path.substr(path[1] == L':' ? 0 : 2, path[1] == L':' ? root : root - 2))
        result += isSeparator(c) ? L'\\' : c;
    if (result.back() != L'\\')
        result += L'\\';
    const std::size_t top = result.size();
    // The names after the root, each as it is; "." stays, ".." goes up, but
    // never above the root.
    std::size_t at = root;
    while (at < path.size()) {
        std::size_t end = at;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        const std::wstring_view name = path.substr(at, end - at);
        if (name == L"..") {
            if (result.size() > top) {
                result.pop_back();
                result.resize(result.rfind(L'\\') + 1);
            }
        } else if (!name.empty() && name != L".") {
            result += name;
            result += L'\\';
        }
        at = end + 1;
    }
    // A final separator only where it was given, or for the root.
    if (result.size() > top && !isSeparator(path.back()))
        result.pop_back();
    return result;
}

std::wstring longPath(std::string_view utf8)
{
    return longPath(std::wstring_view(toUtf16(utf8)));
}

std::wstring withoutLongForm(std::wstring path)
{
    if (startsWith(path, L"\\\\?\\UNC\\"))
        return L"\\\\" + path.substr(8);
    if (startsWith(path, L"\\\\?\\") && path.size() >= 6 && path[5] == L':')
        return path.substr(4);
    return path;
}

bool hasTrimmedName(std::wstring_view path)
{
    std::size_t end = 0;
    while (end < path.size()) {
        std::size_t next = end;
        while (next < path.size() && !isSeparator(path[next]))
            ++next;
        const std::wstring_view name = path.substr(end, next - end);
        if (name != L"." && name != L".." && !name.empty() && (name.back() == L'.' || name.back() == L' '))
            return true;
        end = next + 1;
    }
    return false;
}

bool finalPath(HANDLE handle, std::wstring &path)
{
    return systemText(
            [handle](DWORD size, wchar_t *buffer) {
                return GetFinalPathNameByHandleW(handle, buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
            },
            path);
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
