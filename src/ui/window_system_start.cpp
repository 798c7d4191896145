/*
 * Gathers Qt's messages in a process-wide list from construction to destruction, then replays them
 * in order through the handler installed before. A fatal message bypasses the list and ends the
 * process inside the handler. Objects must not nest: the inner one would replay into holdBack
 * while holding the lock that needs.
 */
#include "ui/window_system_start.h"

#ifndef _WIN32
#include "ui/runtime_folder_posix.h"
#endif

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace talvino {

namespace {

struct HeldMessage {
    QtMsgType type;
    // Copied, since the context's pointer need not outlive the handler call.
    std::string category;
    QString text;
};

// Qt may write from a thread of its own while the window system starts.
std::mutex heldLock;
std::vector<HeldMessage> held;

void holdBack(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fputs(WindowSystemStart::noDisplayText(), stderr);
        std::fflush(stderr);
        // Qt's objects are half made: nothing of them is to run any more.
#ifndef _WIN32
        removePrivateRuntimeFolder();
#endif
        std::_Exit(EXIT_FAILURE);
    }
    const std::lock_guard lock(heldLock);
    held.push_back({type, context.category ? context.category : "", message});
}

} // namespace

WindowSystemStart::WindowSystemStart()
    : previous_(qInstallMessageHandler(holdBack))
{}

WindowSystemStart::~WindowSystemStart()
{
    // Restored before locking: a message written during the replay would otherwise reach holdBack
    // and wait on heldLock forever.
    qInstallMessageHandler(previous_);
    const std::lock_guard lock(heldLock);
    for (const HeldMessage &message : held) {
        // File, line and function were not kept, so they go out as unknown.
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        if (previous_)
            previous_(message.type, context, message.text);
        else
            qt_message_output(message.type, context, message.text);
    }
    held.clear();
}

const char *WindowSystemStart::noDisplayText()
{
    return "talvino: Das Fenster kann nicht geöffnet werden: keine Anzeige erreichbar\n"
           "(weder X11 über DISPLAY noch Wayland über WAYLAND_DISPLAY). Listen ohne Fenster\n"
           "schreibt talvino-liste.\n";
}

} // namespace talvino
