#pragma once

#include <cstddef>
#include <functional>
#include <stop_token>

namespace talvino {

class TProgressBar;

// What the work of an export has on its own thread: a place to say which
// row is done, and the stop that Escape requests. It touches no widget.
class ExportWork {
public:
    // Row is done: the progress bar moves there, on the GUI thread, when its
    // drawn bar changes; smaller steps are not sent, so that a list of a
    // million files sends at most as many steps as the bar has pixels.
    void progress(std::size_t row);

    // Requested once Escape is pressed during the export.
    std::stop_token stop() const { return stop_; }

private:
    friend void runExport(TProgressBar *bar, const std::function<void(ExportWork &)> &work);
    ExportWork(TProgressBar *bar, std::stop_token stop);

    TProgressBar *bar_;
    std::stop_token stop_;
    // The bar as it was when the export began, read on the GUI thread.
    int minimum_;
    int maximum_;
    int width_;
    int lastDrawn_;
};

// Runs work on a thread of its own while the GUI thread goes on: the window
// is painted, a screen reader and the window system are answered. Meanwhile
// the wait cursor shows and no user input reaches any window of the program
// (mouse, keys, wheel, touch, drag and drop, a request to close), neither
// then nor once it is over; Escape requests work's stop. Returns when work
// has ended, with the cursor restored and the bar back at 0; what work
// threw is thrown here, on the GUI thread. Whatever work reads must not
// change meanwhile: no input reaches what could change it.
void runExport(TProgressBar *bar, const std::function<void(ExportWork &)> &work);

} // namespace talvino
