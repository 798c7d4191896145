#include "tag_file_win.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace talvino {

namespace {

// Closes the handle when the read ends, on the failure paths as well.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

constexpr unsigned long ReadPastEnd = 100;

} // namespace

TagBlockReadWin readTagBlockWin(const std::wstring &path)
{
    TagBlockReadWin result;
    // No file to open: the size query then has no valid handle.
    if (path.empty()) {
        result.error = ERROR_INVALID_HANDLE;
        return result;
    }
    const FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        result.error = GetLastError();
        return result;
    }

    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size)) {
        result.error = GetLastError();
        return result;
    }

    // A file shorter than the block makes this a negative position, which
    // the system refuses with 131.
    LARGE_INTEGER position;
    position.QuadPart = size.QuadPart - LONGLONG(result.block.size());
    if (!SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN)) {
        result.error = GetLastError();
        return result;
    }

    DWORD got = 0;
    if (!ReadFile(file.get(), result.block.data(), DWORD(result.block.size()), &got, nullptr)) {
        result.error = GetLastError();
        return result;
    }
    if (got != result.block.size())
        result.error = ReadPastEnd;
    return result;
}

} // namespace talvino
