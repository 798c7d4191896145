#include "common/interruption.h"

#include "common/signals_posix.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

// The handlers are set up on first use and do only what a signal handler
// may: remove one file, end one line.

namespace talvino::interruption {

namespace {

// What the handler reads. The name is complete before fileArmed says so,
// and fileArmed is cleared before the name changes again.
char fileName[PATH_MAX];
std::atomic<int> fileFolder{-1};
std::atomic<bool> fileArmed{false};
std::atomic<bool> lineOpen{false};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "read in a signal handler");

extern "C" void onTerminatingSignal(int signal)
{
    const int savedErrno = errno;
    if (fileArmed.load())
        ::unlinkat(fileFolder.load(), fileName, 0);
    if (lineOpen.exchange(false)) {
        const ssize_t written = ::write(STDERR_FILENO, "\n", 1);
        (void)written;
    }
    // Ends the program by the same signal: blocked while this handler runs,
    // it is delivered with its default action as soon as the handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
    errno = savedErrno;
}

// Looked at each time: a signal whose action is still the default one gets
// the handler; one that is ignored or has a handler of someone else's is
// left as it is.
void installHandlers()
{
    for (const int signal : posix::TerminatingSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO)
            || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction handler {};
        handler.sa_handler = onTerminatingSignal;
        sigemptyset(&handler.sa_mask);
        for (const int other : posix::TerminatingSignals)
            sigaddset(&handler.sa_mask, other);
        handler.sa_flags = SA_RESTART;
        ::sigaction(signal, &handler, nullptr);
    }
}

} // namespace

void removeFileAt(int folderFd, const char *name)
{
    installHandlers();
    fileArmed.store(false);
    if (std::strlen(name) >= sizeof fileName)
        return;
    std::strcpy(fileName, name);
    fileFolder.store(folderFd);
    fileArmed.store(true);
}

void keepFile()
{
    fileArmed.store(false);
}

void setLineOpen(bool open)
{
    if (open)
        installHandlers();
    lineOpen.store(open);
}

} // namespace talvino::interruption
