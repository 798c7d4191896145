#pragma once

#include <cstddef>
#include <functional>
#include <stop_token>
#include <thread>

namespace talvino {

// Up to count threads that help the calling thread with one piece of work,
// each running work until it returns; the calling thread does its own
// share meanwhile. Where the system refuses a thread (or has no memory for
// one), no further one is started: the work must be such that the calling
// thread can finish it alone. Nothing may leave work: it keeps what fails.
class HelperThreads {
public:
    using Work = std::function<void(std::stop_token)>;

    // Starting a thread costs about as much as reading a few dozen cached
    // tags, so the first helper starts the others while the calling thread
    // already works: started from the calling thread, 127 helpers made the
    // read of 2,000 cached tags take twice as long.
    HelperThreads(std::size_t count, Work work);
    // Stops as stop() does: the starter is a std::jthread.
    ~HelperThreads() = default;
    HelperThreads(const HelperThreads &) = delete;
    HelperThreads &operator=(const HelperThreads &) = delete;

    // No helper is started any more, and work sees its stop token set: it is
    // to take nothing new. Returns at once.
    void requestStop() { starter_.request_stop(); }

    // Asks for a stop and waits for every helper to end.
    void stop();

private:
    Work work_;
    std::jthread starter_;
};

} // namespace talvino
