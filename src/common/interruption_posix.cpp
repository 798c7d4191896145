#include "common/interruption.h"

#include "common/signals_posix.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <sched.h>
#include <unistd.h>

// The handlers are set up on first use, for every signal whose action is
// the default one, process-wide: the window and the reader have threads of
// their own, and the system may hand the signal to any of them. They do
// only what a signal handler may: remove one file, end one line, end the
// program by the same signal.

namespace talvino::interruption {

namespace {

// What the handler reads. The name is complete before fileArmed says so,
// and fileArmed is cleared before the name changes again.
char fileName[PATH_MAX];
std::atomic<int> fileFolder{-1};
std::atomic<bool> fileArmed{false};
std::atomic<bool> lineOpen{false};
std::atomic<void (*)()> endingCleanUp{nullptr};

// Whether an EndingHeld lives (held) or a handler is ending the program
// (ending); and the signal that came while one lived.
enum State : int { running, held, ending };
std::atomic<int> state{running};
std::atomic<int> waitingSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free
                      && std::atomic<void (*)()>::is_always_lock_free,
              "read in a signal handler");

void cleanUp()
{
    if (fileArmed.load())
        ::unlinkat(fileFolder.load(), fileName, 0);
    if (void (*own)() = endingCleanUp.exchange(nullptr))
        own();
    if (lineOpen.exchange(false)) {
        const ssize_t written = ::write(STDERR_FILENO, "\n", 1);
        (void)written;
    }
}

// Ends the program by the same signal: blocked while the handler runs, it
// is delivered with its default action as soon as the handler returns.
void endBy(int signal)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

// A fault of the program itself cannot wait: the instruction that caused
// it would only fault again.
bool isFault(int signal, const siginfo_t *info)
{
    return info != nullptr && info->si_code > 0
           && (signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE || signal == SIGTRAP
               || signal == SIGSYS);
}

extern "C" void onTerminatingSignal(int signal, siginfo_t *info, void *)
{
    const int savedErrno = errno;
    int expected = running;
    if (isFault(signal, info) || state.compare_exchange_strong(expected, ending)) {
        state.store(ending);
        cleanUp();
        endBy(signal);
    } else if (expected == held) {
        waitingSignal.store(signal);
        // The holder may have let go meanwhile, before the signal was noted.
        expected = running;
        if (state.compare_exchange_strong(expected, ending)) {
            cleanUp();
            endBy(signal);
        }
    }
    // Else another thread's handler is ending the program already.
    errno = savedErrno;
}

template <class Each>
void forEachTerminatingSignal(Each each)
{
    for (const int signal : posix::TerminatingSignals)
        each(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        each(signal);
}

// Looked at each time: a signal whose action is still the default one gets
// the handler; one that is ignored or has a handler of someone else's is
// left as it is.
void installHandlers()
{
    struct sigaction handler {};
    handler.sa_sigaction = onTerminatingSignal;
    sigemptyset(&handler.sa_mask);
    forEachTerminatingSignal([&](int signal) { sigaddset(&handler.sa_mask, signal); });
    handler.sa_flags = SA_SIGINFO | SA_RESTART;
    forEachTerminatingSignal([&](int signal) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO)
            && current.sa_handler == SIG_DFL)
            ::sigaction(signal, &handler, nullptr);
    });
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

void setEndingCleanUp(void (*cleanUp)())
{
    installHandlers();
    endingCleanUp.store(cleanUp);
}

namespace {
// How many EndingHeld this thread has: only the outermost holds and lets go.
thread_local int heldHere = 0;
} // namespace

EndingHeld::EndingHeld()
{
    installHandlers();
    if (heldHere++ > 0)
        return;
    for (;;) {
        int expected = running;
        if (state.compare_exchange_strong(expected, held))
            return;
        if (expected == ending) {
            // The program ends any moment: nothing more may be made.
            for (;;)
                ::pause();
        }
        ::sched_yield(); // another thread holds it
    }
}

EndingHeld::~EndingHeld()
{
    if (--heldHere > 0)
        return;
    state.store(running);
    // To the process, not this thread, which may hold the signal back.
    if (const int signal = waitingSignal.exchange(0))
        ::kill(::getpid(), signal);
}

void setLineOpen(bool open)
{
    if (open)
        installHandlers();
    lineOpen.store(open);
}

} // namespace talvino::interruption
