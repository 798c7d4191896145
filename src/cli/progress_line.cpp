#include "cli/progress_line.h"

#include "command_line/command_line.h"
#include "common/interruption.h"

#include <string>

namespace talvino {

ProgressLine::ProgressLine(std::size_t total)
    : total_(total)
    , active_(total >= MinimumFiles && isTerminal(StandardStream::error))
{}

ProgressLine::~ProgressLine()
{
    if (drawn_) {
        writeText(StandardStream::error, "\n");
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
    next_ = now + RedrawInterval;
    draw(done);
}

void ProgressLine::say(const std::string &text)
{
    if (drawn_) {
        writeText(StandardStream::error, "\n");
        interruption::setLineOpen(false);
        drawn_ = false;
        next_ = {};
    }
    writeText(StandardStream::error, text);
}

void ProgressLine::draw(std::size_t done)
{
    if (!drawn_)
        interruption::setLineOpen(true); // a signal ends the line too
    // Built by append: GCC 12 at -O3 warns falsely about a concatenation.
    std::string line(1, '\r');
    line.append(std::to_string(done)).append(1, '/').append(std::to_string(total_)).append(" Dateien");
    writeText(StandardStream::error, line);
    drawn_ = true;
}

} // namespace talvino
