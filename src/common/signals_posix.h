#pragma once

#include <csignal>
#include <span>

namespace talvino::posix {

// The signals whose default action ends the program, those of a fault in
// it among them (kill can send any of them); the real-time signals, which
// end it too, are added at run time (SIGRTMIN to SIGRTMAX). SIGKILL and
// SIGSTOP cannot be caught.
inline constexpr int TerminatingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                                             SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                                             SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSYS};

// Holds signals back on the calling thread while it lives: one that comes
// meanwhile waits, and is delivered when the thread's mask is restored,
// or dropped where it is to be discarded.
class SignalsHeld {
public:
    enum class Pending { deliver, discard };

    explicit SignalsHeld(std::span<const int> signals, Pending pending = Pending::deliver);
    explicit SignalsHeld(int signal, Pending pending = Pending::deliver)
        : SignalsHeld(std::span<const int>(&signal, 1), pending)
    {}
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t held_{};
    sigset_t previous_{};
    Pending pending_;
};

// Ends the program by signal with its default action, as if it had never
// been caught, held or ignored: the shell sees the program killed by it.
[[noreturn]] void endBySignal(int signal);

} // namespace talvino::posix
