#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace talvino {

// "1234/100000 Dateien" on standard error, redrawn in place at most ten
// times a second; only when standard error is a terminal and the folder is
// large enough for it to matter. SIGINT, SIGTERM or SIGHUP ends the line
// with its newline before the program ends.
class ProgressLine {
public:
    static constexpr std::size_t MinimumFiles = 1000;
    static constexpr std::chrono::milliseconds RedrawInterval{100};

    explicit ProgressLine(std::size_t total);
    ~ProgressLine();

    void show(std::size_t done);
    // Writes a message line to standard error, on a line of its own when the
    // progress line is on show; the progress line goes on below it.
    void say(const std::string &text);

private:
    void draw(std::size_t done);

    std::size_t total_;
    bool active_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point next_{};
};

} // namespace talvino
