/*
 * Passes bytes between the program and a POSIX system without converting them, so argument words,
 * folder paths and messages keep names that are not UTF-8 exact.
 */
#include "command_line.h"

#include "common/io_error.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace talvino {

void prepareStandardStreams()
{
    // A closed pipe is a write error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
}

bool isTerminal(StandardStream stream)
{
    return ::isatty(stream == StandardStream::error ? STDERR_FILENO : STDOUT_FILENO) == 1;
}

void writeText(StandardStream stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream == StandardStream::error ? stderr : stdout);
}

std::vector<std::string> commandLineWords(int argc, char **argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

std::string resolveFolder(const std::string &folder)
{
    // Given a null buffer, realpath allocates its result with malloc, so free must release it; the
    // returned string is copied out before that.
    std::unique_ptr<char, decltype(&::free)> resolved(::realpath(folder.c_str(), nullptr), &::free);
    if (!resolved)
        throw EInOutError(ioCodeFromErrno(errno, folder));
    return resolved.get();
}

} // namespace talvino
