#include "tag/file_record.h"

#include "common/io_error.h"
#include "platform/windows/win32.h"

#include <algorithm>

namespace talvino {

namespace {

// Windows' own error numbers are the program's I/O codes as they are.
[[noreturn]] void failWithLastError()
{
    throw EInOutError(int(GetLastError()));
}

} // namespace

std::size_t OpenFile::readAt(std::uint64_t offset, std::span<unsigned char> buffer) const
{
    std::size_t done = 0;
    while (done < buffer.size()) {
        // The position travels with the request: readers share no file pointer.
        OVERLAPPED at{};
        at.Offset = DWORD((offset + done) & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD((offset + done) >> 32);
        const DWORD wanted = DWORD(std::min<std::size_t>(buffer.size() - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(native_, buffer.data() + done, wanted, &got, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            failWithLastError();
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

FileRecord readFileRecord(const std::string &path, const DetailReader &details)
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
    FileRecord record;
    record.size = std::uint64_t(size.QuadPart);
    DWORD got = 0;
    if (!ReadFile(file.get(), record.block.data(), DWORD(record.block.size()), &got, nullptr))
        failWithLastError();
    if (got != record.block.size())
        throw EInOutError(iocode::ReadPastEnd);
    if (details)
        record.details = details(OpenFile(file.get(), record.size, path), record);
    return record;
}

TagFolder::TagFolder(const std::string &folder)
    : folder_(folder)
{}

TagFolder::~TagFolder() = default;

FileRecord TagFolder::readRecord(const std::string &name, const DetailReader &details) const
{
    // No name is no file: the empty path's failure.
    if (name.empty())
        return readFileRecord(name, details);
    // The full path, joined as the folder list joins it.
    std::string path = folder_;
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return readFileRecord(path + name, details);
}

} // namespace talvino
