#include "command_line.h"

#include "console_win.h"
#include "current_directory_win.h"
#include "common/io_error.h"
#include "utf16.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

namespace talvino {

void prepareStandardStreams()
{
    setStandardOutputBinaryWin();
}

bool isTerminal(StandardStream stream)
{
    // Not _isatty: it takes the NUL device for a terminal too.
    return isStandardConsoleWin(stream == StandardStream::error);
}

void writeText(StandardStream stream, std::string_view text)
{
    writeStandardTextWin(stream == StandardStream::error, text);
}

void useNoEventLoop()
{
    // Windows has no small limit on open handles: Qt's own dispatcher stays.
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
        words.push_back(toUtf8(wide[i]));
    LocalFree(wide);
    return words;
}

std::string resolveFolder(const std::string &folder)
{
    const std::wstring given = toUtf16(folder);
    const DWORD needed = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        throw EInOutError(int(GetLastError()));
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(given.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        throw EInOutError(int(GetLastError()));
    full.resize(length);
    if (GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES)
        throw EInOutError(int(GetLastError()));
    // A drive root keeps its "\", every other folder has none.
    if (full.size() > 1 && full.back() == L'\\' && !isRootPathWin(full))
        full.pop_back();
    return toUtf8(full);
}

} // namespace talvino
