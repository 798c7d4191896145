#include "common/signals_posix.h"

#include <cstdlib>
#include <pthread.h>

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
    if (pending_ == Pending::discard) {
        const timespec now{};
        while (sigtimedwait(&held_, nullptr, &now) > 0) {}
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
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
