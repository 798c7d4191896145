#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace talvino {

// When the progress line shows: automatic on a terminal once the run has
// taken ShowAfter, always from the start wherever standard error goes (a
// script that wants it in its log), or never (a script that captures a
// terminal).
enum class ProgressShown { automatic, always, never };

// One line on standard error, redrawn in place at most ten times a second:
// while the folders are walked "Durchsucht: 12 Ordner, 345 Dateien", then
// "123/345 Dateien" while the tags are read. SIGINT, SIGTERM or SIGHUP ends
// the line with its newline before the program ends.
//
// A small thread of its own draws the line: a read that hangs on a slow
// medium or a dead share reports nothing for as long as it hangs, and the
// line must still appear, and a walk reports from the threads that read the
// folders. Where no thread can be started the line is drawn by the reports
// themselves, when they come.
class ProgressLine {
public:
    static constexpr std::chrono::milliseconds ShowAfter{2000};
    static constexpr std::chrono::milliseconds RedrawInterval{100};

    explicit ProgressLine(ProgressShown shown);
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    // The walk so far: from any thread, one call at a time.
    void found(std::size_t folders, std::size_t files);
    // The read of total files begins; show(done) after each file read.
    void startReading(std::size_t total);
    void show(std::size_t done);
    // Writes a message line to standard error, on a line of its own when the
    // progress line is on show; the progress line goes on below it.
    void say(const std::string &text);
    // Ends the line with its newline where it shows; it does not come back.
    void end();

private:
    using Clock = std::chrono::steady_clock;

    void drawWhenDue(); // without the thread
    void draw(); // with mutex_ held
    void endLine();
    void redrawLoop();

    bool active_;
    bool always_;
    bool threaded_ = false; // the thread draws; set once, at the start
    std::atomic<std::size_t> folders_{0};
    std::atomic<std::size_t> files_{0};
    std::atomic<std::size_t> total_{0};
    std::atomic<std::size_t> done_{0};
    std::atomic<bool> reading_{false};

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool drawn_ = false;
    std::string shown_; // the line as drawn last
    Clock::time_point next_;
    std::thread drawer_;
};

} // namespace talvino
