#pragma once

#include <cstddef>
#include <functional>
#include <memory>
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

    // While a tree of folders is walked the total is not known: the bar is
    // busy from beginWalk on, and found tells it the folders and files found
    // so far; found may be called from any thread, one call at a time.
    // setTotal ends the walk: the bar then counts rows up to total.
    void beginWalk();
    void found(std::size_t folders, std::size_t files);
    void setTotal(std::size_t total);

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
    struct FoundSoFar;
    std::shared_ptr<FoundSoFar> found_; // shared with the queued calls
};

// Runs work on a thread of its own while the GUI thread goes on: the window
// is painted, a screen reader and the window system are answered. Meanwhile
// the wait cursor shows and no user input reaches any window of the program
// (mouse, keys, wheel, touch, drag and drop, a request to close), neither
// then nor once it is over; Escape requests work's stop. Returns when work
// has ended, with the cursor restored and the bar back at 0, no longer
// busy with a walk; what work
// threw is thrown here, on the GUI thread. Whatever work reads must not
// change meanwhile: no input reaches what could change it.
void runExport(TProgressBar *bar, const std::function<void(ExportWork &)> &work);

} // namespace talvino
