#include "ui/progress_bar.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>

namespace talvino {

int TProgressBar::drawnLength(int position, int minimum, int maximum, int width)
{
    const qint64 span = qint64(maximum) - minimum;
    if (span <= 0)
        return 0;
    return int((qint64(position) - minimum) * width / span);
}

int TProgressBar::drawnLength(int position) const
{
    return drawnLength(position, minimum(), maximum(), contentsRect().width());
}

void TProgressBar::setPosition(int position)
{
    // QProgressBar would repaint on every step, and a list of 100,000 files
    // would spend its time painting.
    if (drawnLength(position) == drawnLength(value()))
        return;
    setValue(position);
}

void TProgressBar::startWalk()
{
    if (!walking_)
        description_ = accessibleDescription();
    walking_ = true;
    setRange(0, 0);
    setValue(0);
}

void TProgressBar::showFound(std::size_t folders, std::size_t files)
{
    if (!walking_)
        return;
    setAccessibleDescription(QStringLiteral("Durchsucht: %1 Ordner, %2 Dateien").arg(folders).arg(files));
}

void TProgressBar::endWalk()
{
    if (!walking_)
        return;
    walking_ = false;
    setAccessibleDescription(description_);
    update();
}

void TProgressBar::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    // Qt draws minimum == maximum as "busy"; an empty list is no work at all.
    if (option.minimum == option.maximum && !walking_) {
        option.maximum = option.minimum + 1;
        option.progress = option.minimum;
    }
    painter.drawControl(QStyle::CE_ProgressBar, option);
}

} // namespace talvino
