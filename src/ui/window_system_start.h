#pragma once

#include <QtGlobal>

#include <string>
#include <vector>

namespace talvino {

// Watches Qt's start of the window system while it lives: Qt's messages
// meanwhile are held back, and where no display can be reached or no
// platform plugin loads, Qt's fatal message ends the program at once with
// the German text on standard error and status 1, instead of Qt's English
// advice and an abort. Once the window system has started, the messages
// held back go out as Qt would have written them.
class WindowSystemStart {
public:
    WindowSystemStart();
    ~WindowSystemStart();
    WindowSystemStart(const WindowSystemStart &) = delete;
    WindowSystemStart &operator=(const WindowSystemStart &) = delete;

    // What the program says without a display.
    static const char *noDisplayText();

private:
    QtMessageHandler previous_;
};

} // namespace talvino
