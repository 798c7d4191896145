#include "ui/screen_fit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace talvino {

QMargins expectedFrame(const QWidget *window)
{
    if (const QWindow *handle = window->windowHandle()) {
        const QMargins known = handle->frameMargins();
        if (!known.isNull())
            return known;
    }
    // Window managers draw their title in a font at least as large as the
    // application's, with room above and below it.
    const int line = QFontMetrics(QApplication::font()).height();
    const int border = std::max(4, line / 4);
    return {border, 2 * line + border, border, border};
}

QScreen *screenAt(QPoint position)
{
    if (QScreen *on = QGuiApplication::screenAt(position))
        return on;
    return QGuiApplication::primaryScreen();
}

void keepOnScreen(QWidget *window, QScreen *screen)
{
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = expectedFrame(window);
    const QSize room = area.size().shrunkBy(frame);
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
    // The position of a window is that of its frame.
    const QSize outer = window->size().grownBy(frame);
    const int x = std::max(area.left(), std::min(window->x(), area.left() + area.width() - outer.width()));
    const int y = std::max(area.top(), std::min(window->y(), area.top() + area.height() - outer.height()));
    if (QPoint(x, y) != window->pos())
        window->move(x, y);
}

} // namespace talvino
