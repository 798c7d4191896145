#include "listfile/list_writer.h"

#include "listfile/list_errors.h"
#include "safe_write_win.h"
#include "utf16.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

namespace talvino {

namespace {

// Straight to the handle: the C runtime's text mode would add a CR to
// every line end.
bool writeStandardOutput(std::string_view bytes)
{
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == INVALID_HANDLE_VALUE || out == nullptr)
        return false;
    while (!bytes.empty()) {
        const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        if (!WriteFile(out, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

} // namespace

void writeListFile(const ListTarget &target, std::string_view bytes)
{
    switch (target.kind) {
    case ListTargetKind::standardOutput:
        if (!writeStandardOutput(bytes))
            throw EWriteError();
        return;
    case ListTargetKind::openDescriptor:
    case ListTargetKind::overwriteFile:
    case ListTargetKind::writeInto:
        // The target rule never chooses these on Windows.
        throw EFCreateError(target.path);
    case ListTargetKind::replaceFile: {
        const SafeWriteResultWin result = writeFileSafelyWin(toUtf16(target.filePath), bytes);
        if (result.failure == SafeWriteFailureWin::Create)
            throw EFCreateError(target.path);
        if (result.failure == SafeWriteFailureWin::Write)
            throw EWriteError();
        return;
    }
    }
}

} // namespace talvino
