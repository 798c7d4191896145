#include "common/signals_posix.h"

#include <cstdlib>
#include <pthread.h>
#include <unistd.h>
#include <vector>

namespace talvino::posix {

SignalsHeld::SignalsHeld(std::span<const int> signals, Pending pending)
    : pending_(pending)
{
    sigemptyset(&held_);
    for (const int signal : signals)
        sigaddset(&held_, signal);
    pthread_sigmask(SIG_BLOCK, &held_, &previous_);
}

SignalsHeld::~SignalsHeld()
{
    // Only what the held calls caused is dropped (SIGPIPE of a write, sent
    // by the system in this process's name); one another process sent is
    // passed on to the process, whose handler or default action takes it.
    std::vector<int> sentByOthers;
    if (pending_ == Pending::discard) {
        const timespec now{};
        siginfo_t info{};
        while (sigtimedwait(&held_, &info, &now) > 0) {
            if (info.si_code <= 0 && info.si_pid != ::getpid())
                sentByOthers.push_back(info.si_signo);
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    for (const int signal : sentByOthers)
        ::kill(::getpid(), signal);
}

void endBySignal(int signal)
{
    std::signal(signal, SIG_DFL);
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, signal);
    pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal); // as the shell reports one killed by it
}

} // namespace talvino::posix
