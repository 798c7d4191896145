#include "progress_line.h"

#include "common/interruption.h"

#include <cstdio>
#include <unistd.h>

namespace talvino {

ProgressLine::ProgressLine(std::size_t total)
    : total_(total)
    , active_(total >= minimumFiles && ::isatty(STDERR_FILENO) == 1)
{
}

ProgressLine::~ProgressLine()
{
    if (drawn_) {
        std::fputs("\n", stderr);
        interruption::setLineOpen(false);
    }
}

void ProgressLine::show(std::size_t done)
{
    if (!active_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_ && done != total_)
        return;
    next_ = now + std::chrono::milliseconds(100);
    draw(done);
}

void ProgressLine::draw(std::size_t done)
{
    if (!drawn_)
        interruption::setLineOpen(true);  // a signal ends the line too
    std::fprintf(stderr, "\r%zu/%zu Dateien", done, total_);
    std::fflush(stderr);
    drawn_ = true;
}

} // namespace talvino
