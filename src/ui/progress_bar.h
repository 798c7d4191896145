#pragma once

#include <QProgressBar>

#include <cstddef>

namespace talvino {

// A progress bar that looks idle, not busy, when its maximum is 0, unless
// it is told a walk of folders goes on, and that paints a new position only
// when the drawn bar changes.
class TProgressBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;

    // Moves the bar to position and paints it at once, but only when the
    // drawn bar changes; steps too small to see are not taken one by one.
    void setPosition(int position);

    // While a tree of folders is walked the total is not known: the bar is
    // busy (0 to 0, as Qt draws it), and its description tells a screen
    // reader the folders and files found so far. endWalk makes it idle.
    void startWalk();
    void showFound(std::size_t folders, std::size_t files);
    void endWalk();
    bool isWalking() const { return walking_; }

    // How many of width pixels a bar from minimum to maximum draws at
    // position: what decides whether a step is seen.
    static int drawnLength(int position, int minimum, int maximum, int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int drawnLength(int position) const;

    bool walking_ = false;
    QString description_; // the bar's own, kept while the walk's is shown
};

} // namespace talvino
