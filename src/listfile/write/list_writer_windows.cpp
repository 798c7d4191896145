#include "listfile/write/list_writer.h"

#include "listfile/list_errors.h"
#include "listfile/target/target_checks.h"
#include "listfile/write/temporary_file.h"
#include "platform/windows/win32.h"

namespace talvino {

namespace {

// Writes bytes as the target's file, whole or not at all: to a temporary
// file beside it, flushed to the disk and only then put in its place in one
// step. On any failure the file keeps what it held before. checkListTarget
// has applied the rules for names.
void replaceFile(const ListTarget &list, std::string_view bytes)
{
    const std::wstring target = windows::longPath(list.filePath);
    const std::size_t slash = target.rfind(L'\\');
    if (target.empty() || slash == std::wstring::npos || slash + 1 == target.size())
        throw EFCreateError(list.path, cause::NoName);
    const std::wstring folder = target.substr(0, slash + 1);
    const std::wstring_view name = std::wstring_view(target).substr(slash + 1);

    // Asked again: the target may have changed while the files were read,
    // into a link to an MP3 among others.
    bool exists = false;
    {
        const windows::Handle existing(openForIdentity(target));
        BY_HANDLE_FILE_INFORMATION info;
        if (existing.isOpen() && GetFileInformationByHandle(existing.get(), &info)) {
            std::wstring final;
            if (!windows::finalPath(existing.get(), final))
                final.clear();
            if (isMp3ByAnyName(existing.get(), info, final))
                throw EMp3TargetError(list.path);
            if (const int refused = refusalOf(info.dwFileAttributes))
                throw EFCreateError(list.path, refused);
            exists = true;
        } else if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
            throw EFCreateError(list.path, int(error));
        }
    }

    TemporaryFile temporary;
    if (const DWORD error = temporary.create(folder, name))
        throw EFCreateError(list.path, int(error));
    if (const DWORD error = temporary.writeAndFlush(bytes))
        throw EWriteError(int(error));
    if (const DWORD error = temporary.commit(target, exists)) {
        // Opened meanwhile by another program, which holds it.
        if (isHeldByAnother(error))
            throw EListInOutError(int(error));
        // The old list is gone: the user must learn where the new one is.
        if (!temporary.keptAt().empty())
            throw EWriteError(int(error),
                              "Die neue Liste liegt jetzt in "
                                      + pathInMessage(windows::toUtf8(windows::withoutLongForm(temporary.keptAt()))));
        throw EWriteError(int(error));
    }
}

// NUL or the console, written into as it is.
void writeInto(const ListTarget &target, std::string_view bytes)
{
    const windows::Handle device(CreateFileW(windows::toUtf16(target.filePath).c_str(), GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!device.isOpen())
        throw EFCreateError(target.path, int(GetLastError()));
    if (const DWORD error = windows::writeAll(device.get(), bytes))
        throw EWriteError(int(error));
}

} // namespace

// Nothing here waits before the bytes go out: there is nothing to stop.
void writeListFile(const ListTarget &target, std::string_view bytes, std::stop_token)
{
    switch (target.kind) {
    case ListTargetKind::standardOutput: {
        // Straight to the handle: the C runtime's text mode would add a CR to
        // every line end.
        const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        if (out == INVALID_HANDLE_VALUE || out == nullptr)
            throw EWriteError(ERROR_INVALID_HANDLE);
        if (const DWORD error = windows::writeAll(out, bytes))
            throw EWriteError(int(error));
        return;
    }
    case ListTargetKind::writeInto: writeInto(target, bytes); return;
    case ListTargetKind::openDescriptor:
    case ListTargetKind::overwriteFile:
        // The target rule never chooses these on Windows.
        throw EFCreateError(target.path, cause::ReservedName);
    case ListTargetKind::replaceFile: replaceFile(target, bytes); return;
    }
}

} // namespace talvino
