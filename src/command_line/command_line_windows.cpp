#include "command_line/command_line.h"

#include "common/io_error.h"
#include "listfile/target/list_target.h"
#include "platform/windows/win32.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>

namespace talvino {

namespace {

HANDLE standardHandle(StandardStream stream)
{
    return GetStdHandle(stream == StandardStream::error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
}

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

// A console, a file and a pipe alike get the line ends Windows programs write.
std::string withCrLf(std::string_view text)
{
    std::string lines;
    lines.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            lines += '\r';
        lines += text[i];
    }
    return lines;
}

// A console shows UTF-16 whatever its code page; UTF-8 bytes would show in
// its OEM code page ("d├╝rfen"). False when the console took not all.
bool writeConsole(HANDLE console, std::wstring_view text)
{
    while (!text.empty()) {
        // Small pieces, as older consoles refuse one large write, never
        // parting a surrogate pair.
        DWORD piece = DWORD(std::min<std::size_t>(text.size(), 8192));
        if (piece < text.size() && IS_HIGH_SURROGATE(text[piece - 1]))
            --piece;
        DWORD written = 0;
        if (!WriteConsoleW(console, text.data(), piece, &written, nullptr) || written == 0)
            return false;
        text.remove_prefix(written);
    }
    return true;
}

} // namespace

void prepareStandardStreams()
{
    // List bytes reach standard output unchanged: in the C runtime's default
    // text mode every LF would gain a CR. The window started without a
    // console has no standard output to set.
    std::fflush(stdout);
    if (_fileno(stdout) >= 0)
        _setmode(_fileno(stdout), _O_BINARY);
    // No message ever goes into an MP3, whatever name standard error has:
    // the handle and the C runtime's stream both go to NUL.
    if (standardErrorIsMp3()) {
        const HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
        SetStdHandle(STD_ERROR_HANDLE, null);
        const int nullStream = _open("NUL", _O_WRONLY | _O_BINARY);
        if (nullStream >= 0) {
            _dup2(nullStream, 2);
            _close(nullStream);
        }
    }
}

bool isTerminal(StandardStream stream)
{
    // Not _isatty: it takes the NUL device for a terminal too.
    return isConsole(standardHandle(stream));
}

bool writeText(StandardStream stream, std::string_view text)
{
    // What the C runtime still holds goes first.
    std::fflush(stream == StandardStream::error ? stderr : stdout);
    const HANDLE handle = standardHandle(stream);
    // A program without a console (the window started from Explorer) has
    // no stream: nothing is written, and nothing failed.
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
        return true;
    const std::string lines = withCrLf(text);
    if (isConsole(handle))
        return writeConsole(handle, windows::toUtf16(lines));
    return windows::writeAll(handle, lines) == 0;
}

void endByClosedPipe()
{
    std::_Exit(1);
}

std::vector<std::string> commandLineWords(int, char **)
{
    // argv holds the words in the ANSI code page, which loses every letter
    // outside it; the UTF-16 command line keeps them all.
    std::vector<std::string> words;
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return words;
    for (int i = 0; i < count; ++i)
        words.push_back(windows::toUtf8(wide[i]));
    LocalFree(wide);
    return words;
}

std::string resolveFolder(const std::string &folder)
{
    // No name is no folder, as on every system.
    if (folder.empty())
        throw EInOutError(iocode::FileNotFound);
    // Absolute and with every name whole: "Album." is not "Album".
    const std::wstring full = windows::longPath(windows::toUtf16(folder));
    const DWORD attributes = full.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = full.empty() ? 0 : GetLastError();
        throw EInOutError(error != 0 ? int(error) : iocode::PathNotFound);
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw EInOutError(iocode::NotAFolder);
    return windows::toUtf8(windows::withoutFinalSeparator(windows::withoutLongForm(full)));
}

} // namespace talvino
