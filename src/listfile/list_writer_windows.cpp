#include "listfile/list_writer.h"

#include "listfile/list_errors.h"
#include "platform/windows/win32.h"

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

// A new file beside the target, shared with nobody. While it is written the
// system deletes it when its handle closes, however the program ends; only
// the commit clears that, just before it takes the target's place. Created
// without a security descriptor of its own, it takes the folder's
// inherited ACL, as any new file there.
class TemporaryFile {
public:
    ~TemporaryFile()
    {
        file_.close();
        if (!path_.empty())
            DeleteFileW(path_.c_str());
    }

    // Never opens a file that exists. folder is in its long form.
    bool create(const std::wstring &folder, std::wstring_view name)
    {
        const DWORD stamp = GetCurrentProcessId() ^ GetTickCount();
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            wchar_t suffix[32];
            std::swprintf(suffix, 32, L".%08lx%02x.tmp", static_cast<unsigned long>(stamp), attempt);
            std::wstring candidate = folder;
            candidate += L'~';
            // Keeps the temporary name within the 255 characters a name may have.
            candidate += name.substr(0, 200);
            candidate += suffix;
            file_.reset(CreateFileW(candidate.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
            if (file_.isOpen()) {
                path_ = std::move(candidate);
                // Where the file system cannot, the file is still removed on
                // every failure the program sees.
                deleteOnClose_ = setDeleteOnClose(file_.get(), true);
                return true;
            }
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                return false;
        }
        return false;
    }

    // The bytes reach the disk before the file may take the target's place.
    bool writeAndFlush(std::string_view bytes)
    {
        return windows::writeAll(file_.get(), bytes) == 0 && FlushFileBuffers(file_.get());
    }

    // Puts the written file in the target's place: ReplaceFileW where there
    // is a file to replace, which keeps what Windows keeps of it (its ACL,
    // owner, attributes, streams, creation time), else a move. The file must
    // be closed for either, and no longer be deleted on closing.
    bool commit(const std::wstring &target, bool replace)
    {
        if ((deleteOnClose_ && !setDeleteOnClose(file_.get(), false)) || !file_.close())
            return false;
        if (replace) {
            if (ReplaceFileW(target.c_str(), path_.c_str(), nullptr, 0, nullptr, nullptr)) {
                path_.clear();
                return true;
            }
            const DWORD error = GetLastError();
            if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT
                && GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
                // The system took the old list away but could not put the
                // new one in its place: moved there now, or else kept
                // under its temporary name rather than lost too.
                const bool moved = MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
                path_.clear();
                return moved;
            }
            // Gone since it was checked: put in place as a new list.
            if (error != ERROR_FILE_NOT_FOUND)
                return false;
        }
        // Not over a file that came meanwhile: that one was not checked.
        if (!MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
            return false;
        path_.clear();
        return true;
    }

private:
    windows::Handle file_;
    std::wstring path_;
    bool deleteOnClose_ = false;
};

// Writes bytes as the target's file, whole or not at all: to a temporary
// file beside it, flushed to the disk and only then put in its place in one
// step. On any failure the file keeps what it held before. checkListTarget
// has applied the rules for names.
void replaceFile(const ListTarget &list, std::string_view bytes)
{
    const std::wstring target = windows::longPath(list.filePath);
    const std::size_t slash = target.rfind(L'\\');
    if (target.empty() || slash == std::wstring::npos || slash + 1 == target.size())
        throw EFCreateError(list.path);
    const std::wstring folder = target.substr(0, slash + 1);
    const std::wstring_view name = std::wstring_view(target).substr(slash + 1);

    // A folder or a read-only file in the way is never replaced.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
            throw EFCreateError(list.path);
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        throw EFCreateError(list.path);
    }

    TemporaryFile temporary;
    if (!temporary.create(folder, name))
        throw EFCreateError(list.path);
    if (!temporary.writeAndFlush(bytes) || !temporary.commit(target, attributes != INVALID_FILE_ATTRIBUTES))
        throw EWriteError();
}

// NUL or the console, written into as it is.
void writeInto(const ListTarget &target, std::string_view bytes)
{
    const windows::Handle device(CreateFileW(windows::toUtf16(target.filePath).c_str(), GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!device.isOpen())
        throw EFCreateError(target.path);
    if (windows::writeAll(device.get(), bytes) != 0)
        throw EWriteError();
}

} // namespace

void writeListFile(const ListTarget &target, std::string_view bytes)
{
    switch (target.kind) {
    case ListTargetKind::standardOutput: {
        // Straight to the handle: the C runtime's text mode would add a CR to
        // every line end.
        const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        if (out == INVALID_HANDLE_VALUE || out == nullptr || windows::writeAll(out, bytes) != 0)
            throw EWriteError();
        return;
    }
    case ListTargetKind::writeInto: writeInto(target, bytes); return;
    case ListTargetKind::openDescriptor:
    case ListTargetKind::overwriteFile:
        // The target rule never chooses these on Windows.
        throw EFCreateError(target.path);
    case ListTargetKind::replaceFile: replaceFile(target, bytes); return;
    }
}

} // namespace talvino
