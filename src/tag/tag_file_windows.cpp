#include "tag/tag_file.h"

#include "common/io_error.h"
#include "platform/windows/win32.h"

namespace talvino {

namespace {

// Windows' own error numbers are the program's I/O codes as they are.
[[noreturn]] void failWithLastError()
{
    throw EInOutError(int(GetLastError()));
}

} // namespace

TagBlock readTagBlock(const std::string &path)
{
    // No file to open: the size query then has no valid handle.
    if (path.empty())
        throw EInOutError(iocode::InvalidHandle);
    // Others may keep reading and writing the file meanwhile.
    const windows::Handle file(CreateFileW(windows::longPath(path).c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isOpen())
        failWithLastError();

    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size))
        failWithLastError();

    // A file shorter than the block makes this a negative position, which
    // the system refuses with 131.
    LARGE_INTEGER position;
    position.QuadPart = size.QuadPart - LONGLONG(id3v1::BlockSize);
    if (!SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN))
        failWithLastError();

    // One request for the whole block; fewer bytes count as a read past the end.
    TagBlock block;
    DWORD got = 0;
    if (!ReadFile(file.get(), block.data(), DWORD(block.size()), &got, nullptr))
        failWithLastError();
    if (got != block.size())
        throw EInOutError(iocode::ReadPastEnd);
    return block;
}

} // namespace talvino
