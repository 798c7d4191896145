#include "cli/progress_line.h"

#include "command_line/command_line.h"
#include "common/interruption.h"

#include <exception>
#include <string>

namespace talvino {

namespace {

// "Durchsucht: 12 Ordner, 345 Dateien"
std::string walkText(std::size_t folders, std::size_t files)
{
    // Built by append: GCC 12 at -O3 warns falsely about a concatenation.
    std::string text("Durchsucht: ");
    text.append(std::to_string(folders)).append(" Ordner, ").append(std::to_string(files));
    text.append(files == 1 ? " Datei" : " Dateien");
    return text;
}

// "123/345 Dateien"
std::string readText(std::size_t done, std::size_t total)
{
    std::string text(std::to_string(done));
    text.append(1, '/').append(std::to_string(total)).append(" Dateien");
    return text;
}

} // namespace

ProgressLine::ProgressLine(ProgressShown shown)
    : active_(shown == ProgressShown::always
              || (shown == ProgressShown::automatic && isTerminal(StandardStream::error)))
    , always_(shown == ProgressShown::always)
    , next_(Clock::now() + (shown == ProgressShown::always ? Clock::duration::zero() : Clock::duration(ShowAfter)))
{
    if (!active_)
        return;
    try {
        drawer_ = std::thread([this]() { redrawLoop(); });
        threaded_ = true;
    } catch (const std::exception &) {
        // No thread to be had: the reports draw the line.
    }
}

ProgressLine::~ProgressLine()
{
    try {
        end();
    } catch (...) {
        // Short of memory for the last redraw: the line stays as it was.
    }
}

void ProgressLine::found(std::size_t folders, std::size_t files)
{
    folders_.store(folders, std::memory_order_relaxed);
    files_.store(files, std::memory_order_relaxed);
    drawWhenDue();
}

void ProgressLine::startReading(std::size_t total)
{
    total_.store(total, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    reading_.store(true, std::memory_order_release);
}

void ProgressLine::show(std::size_t done)
{
    done_.store(done, std::memory_order_relaxed);
    drawWhenDue();
}

void ProgressLine::say(const std::string &text)
{
    if (!active_) {
        writeText(StandardStream::error, text);
        return;
    }
    const std::lock_guard lock(mutex_);
    const bool wasDrawn = drawn_;
    endLine();
    writeText(StandardStream::error, text);
    if (wasDrawn && !stopping_) {
        next_ = Clock::now(); // the line goes on below at once
        wake_.notify_all();
    }
}

void ProgressLine::end()
{
    if (!active_)
        return;
    {
        const std::lock_guard lock(mutex_);
        if (stopping_)
            return; // ended before
        stopping_ = true;
    }
    wake_.notify_all();
    if (drawer_.joinable())
        drawer_.join();
    const std::lock_guard lock(mutex_);
    // The last count, as it ended: asked for always, also where the run
    // ended before the line was first drawn.
    if (drawn_ || always_)
        draw();
    endLine();
}

void ProgressLine::drawWhenDue()
{
    if (!active_ || threaded_)
        return;
    // The reports come from a walk that must go on whatever happens here.
    try {
        const std::lock_guard lock(mutex_);
        const Clock::time_point now = Clock::now();
        if (stopping_ || now < next_)
            return;
        next_ = now + RedrawInterval;
        draw();
    } catch (...) {}
}

void ProgressLine::draw()
{
    std::string text =
            reading_.load(std::memory_order_acquire)
                    ? readText(done_.load(std::memory_order_relaxed), total_.load(std::memory_order_relaxed))
                    : walkText(folders_.load(std::memory_order_relaxed), files_.load(std::memory_order_relaxed));
    if (drawn_ && text == shown_)
        return;
    std::string line(1, '\r');
    line.append(text);
    // A shorter line covers what is left of the one before.
    if (drawn_ && text.size() < shown_.size())
        line.append(shown_.size() - text.size(), ' ');
    if (!drawn_)
        interruption::setLineOpen(true); // a signal ends the line too
    writeText(StandardStream::error, line);
    drawn_ = true;
    shown_ = std::move(text);
}

void ProgressLine::endLine()
{
    if (!drawn_)
        return;
    writeText(StandardStream::error, "\n");
    interruption::setLineOpen(false);
    drawn_ = false;
    shown_.clear();
}

void ProgressLine::redrawLoop()
{
    try {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            wake_.wait_until(lock, next_);
            const Clock::time_point now = Clock::now();
            if (stopping_ || now < next_)
                continue;
            next_ = now + RedrawInterval;
            draw();
        }
    } catch (...) {
        // Short of memory for a line: the run goes on without it.
    }
}

} // namespace talvino
