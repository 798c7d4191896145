#pragma once

#include <QMargins>
#include <QPoint>

class QScreen;
class QWidget;

namespace talvino {

// Windows and dialogs fit the screen they open on, whatever its size and
// Qt's scale factor: they and the frame the window manager puts around
// them lie within the screen's available area (without panels and docks).

// The frame around window: what the window system reports once it is
// known, before that a generous guess (a title bar of about two text lines,
// thin borders).
QMargins expectedFrame(const QWidget *window);

// The screen a window placed at position opens on; the primary screen
// when position lies on none. Null only without any screen.
QScreen *screenAt(QPoint position);

// Shrinks window where it and its frame are larger than the available area
// of its screen (not below its minimum size), then moves it so that they
// lie within that area, moving it as little as it must.
void keepOnScreen(QWidget *window, QScreen *screen);

} // namespace talvino
