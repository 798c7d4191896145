#include "command_line/command_line.h"

#include "common/descriptor_posix.h"
#include "common/error_text.h"
#include "common/io_error.h"
#include "common/io_error_posix.h"
#include "common/open_path_posix.h"
#include "common/signals_posix.h"
#include "common/standard_descriptors_posix.h"
#include "listfile/target/list_target.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace talvino {

namespace {

// Whether the caller started the program with SIGPIPE ignored.
bool pipeSignalIgnored = false;

} // namespace

void prepareStandardStreams()
{
    if (!posix::openClosedStandardDescriptors()) {
        const std::string path = "/dev/null";
        writeText(StandardStream::error,
                  path + ": " + errorBoxText(ioErrorMessage(posix::ioCodeFromErrno(errno, path))) + '\n');
        std::_Exit(EXIT_FAILURE);
    }
    // No message ever goes into an MP3, whatever name standard error has.
    if (standardErrorIsMp3() && !posix::writeToNullDevice(STDERR_FILENO))
        std::_Exit(EXIT_FAILURE);
    // The streams write bytes as they are. SIGPIPE keeps its action: the
    // list writer holds it back and reports a reader gone, and a closed
    // standard error ends the program as it ends any shell tool.
    struct sigaction pipeAction {};
    pipeSignalIgnored = ::sigaction(SIGPIPE, nullptr, &pipeAction) == 0 && !(pipeAction.sa_flags & SA_SIGINFO)
                        && pipeAction.sa_handler == SIG_IGN;
}

void endByClosedPipe()
{
    if (!pipeSignalIgnored)
        posix::endBySignal(SIGPIPE);
}

bool isTerminal(StandardStream stream)
{
    return ::isatty(stream == StandardStream::error ? STDERR_FILENO : STDOUT_FILENO) == 1;
}

// The bytes go out as they are, names that are not UTF-8 included.
bool writeText(StandardStream stream, std::string_view text)
{
    std::FILE *file = stream == StandardStream::error ? stderr : stdout;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fflush(file) == 0 && written;
}

// argv's bytes exactly: names that are not UTF-8 stay exact.
std::vector<std::string> commandLineWords(int argc, char **argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

namespace {

// The folder's name as the system gives it for the working directory, for
// a path too long for realpath: the folder is opened piece by piece, made
// the working directory for a moment, and the old one is restored.
std::string resolveLongFolder(const std::string &folder)
{
    const posix::Descriptor target(posix::openPath(folder, O_PATH | O_DIRECTORY));
    if (target.get() < 0)
        throw EInOutError(posix::ioCodeFromErrno(errno, folder));
    const posix::Descriptor previous(posix::safeOpen(".", O_PATH | O_DIRECTORY));
    if (previous.get() < 0 || ::fchdir(target.get()) != 0)
        throw EInOutError(posix::ioCodeFromErrno(errno, folder));
    std::unique_ptr<char, decltype(&::free)> resolved(::getcwd(nullptr, 0), &::free);
    const int error = errno;
    if (::fchdir(previous.get()) != 0)
        throw EInOutError(posix::ioCodeFromErrno(errno, "."));
    if (!resolved)
        throw EInOutError(posix::ioCodeFromErrno(error, folder));
    return resolved.get();
}

} // namespace

// Symlinks resolved, as entering the folder shows it.
std::string resolveFolder(const std::string &folder)
{
    std::unique_ptr<char, decltype(&::free)> resolved(::realpath(folder.c_str(), nullptr), &::free);
    if (!resolved && errno == ENAMETOOLONG)
        return resolveLongFolder(folder);
    if (!resolved)
        throw EInOutError(posix::ioCodeFromErrno(errno, folder));
    return resolved.get();
}

} // namespace talvino
