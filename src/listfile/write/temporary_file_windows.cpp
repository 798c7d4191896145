#include "listfile/write/temporary_file.h"

#include <algorithm>
#include <cstdio>

namespace talvino {

namespace {

// Whether the system deletes the file when its last handle closes, also
// when the program is ended meanwhile (Task Manager, logoff).
bool setDeleteOnClose(HANDLE file, bool remove)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// As much of the list's name as the temporary name holds: that name must
// fit in 255 UTF-16 units (NTFS, FAT) and also in 255 bytes of UTF-8, the
// limit of the Linux and NAS file systems a share or wine may put it on.
// Cut between two letters, never inside one.
std::wstring_view keptName(std::wstring_view name, std::size_t room)
{
    std::size_t units = 0;
    std::size_t bytes = 0;
    while (units < name.size()) {
        const wchar_t c = name[units];
        const bool pair = c >= 0xD800 && c <= 0xDBFF && units + 1 < name.size() && name[units + 1] >= 0xDC00
                          && name[units + 1] <= 0xDFFF;
        const std::size_t letterUnits = pair ? 2 : 1;
        const std::size_t letterBytes = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (units + letterUnits > room || bytes + letterBytes > room)
            break;
        units += letterUnits;
        bytes += letterBytes;
    }
    return name.substr(0, std::min(units, temporaryNames::NameKept));
}

} // namespace

TemporaryFile::~TemporaryFile()
{
    file_.close();
    if (!path_.empty())
        DeleteFileW(path_.c_str());
}

DWORD TemporaryFile::create(const std::wstring &folder, std::wstring_view name)
{
    const DWORD stamp = GetCurrentProcessId() ^ GetTickCount();
    for (unsigned attempt = 0; attempt < unsigned(temporaryNames::Attempts); ++attempt) {
        wchar_t suffix[32];
        std::swprintf(suffix, 32, L".%08lx%02x.tmp", static_cast<unsigned long>(stamp), attempt);
        const std::wstring_view ending(suffix);
        std::wstring candidate = folder;
        candidate += L'~';
        candidate += keptName(name, 255 - 1 - ending.size());
        candidate += ending;
        file_.reset(CreateFileW(candidate.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file_.isOpen()) {
            path_ = std::move(candidate);
            // Where the file system cannot, the file is still removed on
            // every failure the program sees.
            deleteOnClose_ = setDeleteOnClose(file_.get(), true);
            return 0;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return error;
    }
    return ERROR_FILE_EXISTS;
}

DWORD TemporaryFile::writeAndFlush(std::string_view bytes)
{
    if (const DWORD error = windows::writeAll(file_.get(), bytes))
        return error;
    return FlushFileBuffers(file_.get()) ? 0 : GetLastError();
}

DWORD TemporaryFile::commit(const std::wstring &target, bool replace)
{
    if (deleteOnClose_ && !setDeleteOnClose(file_.get(), false))
        return GetLastError();
    if (!file_.close())
        return GetLastError();
    if (replace) {
        if (ReplaceFileW(target.c_str(), path_.c_str(), nullptr, 0, nullptr, nullptr)) {
            path_.clear();
            return 0;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT
            && GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
            // The system took the old list away but could not put the
            // new one in its place: moved there now, or else kept
            // under its temporary name rather than lost too.
            if (MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
                path_.clear();
                return 0;
            }
            const DWORD moveError = GetLastError();
            keptAt_ = std::move(path_);
            path_.clear();
            return moveError;
        }
        // Gone since it was checked: put in place as a new list.
        if (error != ERROR_FILE_NOT_FOUND)
            return error;
    }
    // Not over a file that came meanwhile: that one was not checked.
    if (!MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
        return GetLastError();
    path_.clear();
    return 0;
}

} // namespace talvino
