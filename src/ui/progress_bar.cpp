#include "ui/progress_bar.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QStyleOptionProgressBar>
#include <QStylePainter>

namespace talvino {

int TProgressBar::drawnLength(int position) const
{
    const qint64 span = qint64(maximum()) - minimum();
    if (span <= 0)
        return 0;
    return int((qint64(position) - minimum()) * contentsRect().width() / span);
}

void TProgressBar::setPosition(int position)
{
    // QProgressBar would repaint on every step, and a list of 100,000 files
    // would spend its time painting.
    if (drawnLength(position) == drawnLength(value()))
        return;
    setValue(position);
    // The export keeps the event loop waiting. A screen reader told of the
    // new value asks for it over the accessibility bus, and its question
    // waits as a queued call: queued calls are answered here, while no
    // input, painting or timer is handled.
    if (QAccessible::isActive())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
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
