#include "ui/progress_bar.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>

namespace talvino {

void TProgressBar::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    // Qt draws minimum == maximum as "busy"; an empty list is no work at all.
    if (option.minimum == option.maximum) {
        option.maximum = option.minimum + 1;
        option.progress = option.minimum;
    }
    painter.drawControl(QStyle::CE_ProgressBar, option);
}

} // namespace talvino
