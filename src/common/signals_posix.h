#pragma once

#include <csignal>
#include <span>

namespace talvino::posix {

// The signals that end the program and that it cleans up after: Ctrl+C,
// kill's default and a terminal that closes.
inline constexpr int TerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP};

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
