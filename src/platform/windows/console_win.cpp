/*
 * Standard output and standard error are reached here in two ways. One function switches the C
 * runtime's stdout to binary mode for callers that write through the runtime. The other writes
 * text straight to the Windows handle, so it flushes the runtime's buffer first and adds the
 * carriage returns itself. One test on the handle decides whether the text goes out as UTF-16 or
 * as UTF-8 bytes.
 */
#include "console_win.h"

#include "utf16.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace talvino {

namespace {

HANDLE standardHandle(bool standardError)
{
    return GetStdHandle(standardError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
}

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, so its result is the test and the mode it
    // stores is not used.
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

std::string withCrLf(std::string_view text)
{
    std::string lines;
    lines.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "a\nb" becomes "a\r\nb", while "a\r\n" stays as it is, because an LF already preceded by
        // CR gets no second one.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            lines += '\r';
        lines += text[i];
    }
    return lines;
}

} // namespace

void setStandardOutputBinaryWin()
{
    // Text already buffered must leave under the old mode, before the switch changes how it is
    // translated.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool isStandardConsoleWin(bool standardError)
{
    return isConsole(standardHandle(standardError));
}

bool writeStandardTextWin(bool standardError, std::string_view utf8)
{
    // What the C runtime still holds goes first.
    std::fflush(standardError ? stderr : stdout);
    const HANDLE handle = standardHandle(standardError);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
        return false;
    const std::string lines = withCrLf(utf8);
    if (isConsole(handle)) {
        const std::wstring wide = toUtf16(lines);
        std::wstring_view text = wide;
        while (!text.empty()) {
            // Small pieces, as older consoles refuse one large write, never
            // parting a surrogate pair.
            DWORD chunk = DWORD(std::min<std::size_t>(text.size(), 8192));
            // With 8192 units to write and a high surrogate at index 8191, the piece shrinks to
            // 8191 and the pair opens the next one.
            if (chunk < text.size() && IS_HIGH_SURROGATE(text[chunk - 1]))
                --chunk;
            DWORD written = 0;
            if (!WriteConsoleW(handle, text.data(), chunk, &written, nullptr) || written == 0)
                return false;
            // A call may take less than the piece offered, so the text advances by what was really
            // written.
            text.remove_prefix(written);
        }
        return true;
    }
    std::string_view bytes = lines;
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), DWORD(bytes.size()), &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

} // namespace talvino
