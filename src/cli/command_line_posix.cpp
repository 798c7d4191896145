#include "command_line.h"

#include "common/io_error.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>

namespace talvino {

void prepareStandardStreams()
{
    // A closed pipe is a write error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
}

std::vector<std::string> commandLineWords(int argc, char **argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

std::string resolveFolder(const std::string &folder)
{
    std::unique_ptr<char, decltype(&::free)> resolved(::realpath(folder.c_str(), nullptr), &::free);
    if (!resolved)
        throw EInOutError(ioCodeFromErrno(errno, folder));
    return resolved.get();
}

} // namespace talvino
