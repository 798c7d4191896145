#pragma once

#include <QProgressBar>

namespace talvino {

// A progress bar that looks idle, not busy, when its maximum is 0.
class TProgressBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace talvino
