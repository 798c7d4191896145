/*
 * Runs one work function on several threads through a starter thread, which launches the others
 * and then works too. Failures to start a thread are swallowed, leaving fewer helpers.
 */
#include "common/helper_threads.h"

#include <new>
#include <system_error>
#include <vector>

namespace talvino {

HelperThreads::HelperThreads(std::size_t count, Work work)
    : work_(std::move(work))
{
    if (count == 0)
        return;
    try {
        starter_ = std::jthread([this, count](std::stop_token stop) {
            // The helpers share the starter's stop token, and end before it.
            std::vector<std::jthread> helpers;
            try {
                helpers.reserve(count - 1);
                // The + 1 is the starter itself: a count of 4 makes three helpers.
                while (helpers.size() + 1 < count && !stop.stop_requested())
                    helpers.emplace_back([this, stop]() { work_(stop); });
            } catch (const std::system_error &) {
            } catch (const std::bad_alloc &) {}
            work_(stop);
        });
    } catch (const std::system_error &) {
    } catch (const std::bad_alloc &) {}
}

void HelperThreads::stop()
{
    // False for a count of 0, a failed start or a repeated stop().
    if (starter_.joinable()) {
        starter_.request_stop();
        starter_.join();
    }
}

} // namespace talvino
