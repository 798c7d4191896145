#pragma once

#include <QProgressBar>

namespace talvino {

// A progress bar that looks idle, not busy, when its maximum is 0, and
// that paints a new position only when the drawn bar changes.
class TProgressBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;

    // Moves the bar to position and paints it at once, but only when the
    // drawn bar changes; steps too small to see are not taken one by one.
    void setPosition(int position);

    // How many of width pixels a bar from minimum to maximum draws at
    // position: what decides whether a step is seen.
    static int drawnLength(int position, int minimum, int maximum, int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int drawnLength(int position) const;
};

} // namespace talvino
