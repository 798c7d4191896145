#include "tags/file_access.h"

#include "platform/windows/win32.h"

namespace talvino::fileaccess {

// Windows' own error numbers are the program's I/O codes as they are.

std::int64_t sizeOf(ReadHandle file, int &code)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        code = int(GetLastError());
        return -1;
    }
    return size.QuadPart;
}

std::int64_t readAt(ReadHandle file, void *buffer, std::size_t size, std::int64_t offset, int &code)
{
    std::size_t done = 0;
    while (done < size) {
        // The position goes with the request: no seek, nothing shared.
        OVERLAPPED at{};
        const std::uint64_t position = std::uint64_t(offset) + done;
        at.Offset = DWORD(position & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD(position >> 32);
        const DWORD want = DWORD(size - done < 0x10000000u ? size - done : 0x10000000u);
        DWORD got = 0;
        if (!ReadFile(file, static_cast<char *>(buffer) + done, want, &got, &at)) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF)
                break;
            code = int(error);
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return std::int64_t(done);
}

} // namespace talvino::fileaccess
