#include "listfile/list_writer.h"

#include "listfile/list_errors.h"
#include "platform/windows/win32.h"

#include <cstdio>

namespace talvino {

namespace {

// A new file beside the target, shared with nobody, removed again unless it
// was moved over the target.
class TemporaryFile {
public:
    ~TemporaryFile()
    {
        file_.close();
        if (!path_.empty())
            DeleteFileW(path_.c_str());
    }

    // Never opens a file that exists.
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
            file_.reset(CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
            if (file_.isOpen()) {
                path_ = std::move(candidate);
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
        return windows::writeAll(file_.get(), bytes) == 0 && FlushFileBuffers(file_.get()) && file_.close();
    }

    bool moveOver(const std::wstring &target)
    {
        if (!MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return false;
        path_.clear();
        return true;
    }

private:
    windows::Handle file_;
    std::wstring path_;
};

// Writes bytes as the target's file, whole or not at all: to a temporary
// file beside it, flushed to the disk and only then moved over it in one
// step (MoveFileExW). On any failure the file keeps what it held before.
// The MP3 rule has been applied by checkListTarget.
void replaceFile(const ListTarget &list, std::string_view bytes)
{
    const std::wstring path = windows::toUtf16(list.filePath);
    std::wstring target;
    if (path.empty() || !windows::fullPath(path, target))
        throw EFCreateError(list.path);

    const std::size_t slash = target.rfind(L'\\');
    if (slash == std::wstring::npos || slash + 1 == target.size())
        throw EFCreateError(list.path);
    const std::wstring folder = target.substr(0, slash + 1);
    const std::wstring_view name = std::wstring_view(target).substr(slash + 1);
    // "name:stream" would write into a stream of another file.
    if (name.find(L':') != std::wstring_view::npos)
        throw EFCreateError(list.path);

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
    if (!temporary.writeAndFlush(bytes) || !temporary.moveOver(target))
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
    case ListTargetKind::openDescriptor:
    case ListTargetKind::overwriteFile:
    case ListTargetKind::writeInto:
        // The target rule never chooses these on Windows.
        throw EFCreateError(target.path);
    case ListTargetKind::replaceFile: replaceFile(target, bytes); return;
    }
}

} // namespace talvino
