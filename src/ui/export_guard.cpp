#include "ui/export_guard.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>

#ifdef TALVINO_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace talvino {

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu: return true;
    default: return false;
    }
}

// Where the window system gives no mark: drops user input until the event
// loop has handled everything queued so far, then removes itself.
class QueuedInputDropper : public QObject {
public:
    QueuedInputDropper()
    {
        qApp->installEventFilter(this);
        // A zero timer fires once the queue is empty.
        QTimer::singleShot(0, this, [this]() {
            qApp->removeEventFilter(this);
            deleteLater();
        });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override { return isUserInput(event->type()); }
};

#ifdef TALVINO_XCB
// The longest wait for the X server's answer; it comes in a moment unless
// the connection is broken.
constexpr int MarkWait = 5000;

// A mark the program sends itself through the X server: it arrives after
// every event the server had sent before, so all input that came while the
// list was made is in Qt's hands once it is there.
class InputMark : public QAbstractNativeEventFilter {
public:
    InputMark(xcb_connection_t *connection, xcb_window_t window)
        : connection_(connection)
        , window_(window)
    {}

    // True once the mark has come back; false when it cannot be sent or
    // did not come in time.
    bool roundTrip()
    {
        type_ = markType();
        if (type_ == XCB_ATOM_NONE)
            return false;
        qApp->installNativeEventFilter(this);
        xcb_client_message_event_t mark;
        std::memset(&mark, 0, sizeof mark);
        mark.response_type = XCB_CLIENT_MESSAGE;
        mark.format = 32;
        mark.window = window_;
        mark.type = type_;
        xcb_send_event(connection_, false, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&mark));
        xcb_flush(connection_);
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop_, &QEventLoop::quit);
        timeout.start(MarkWait);
        if (!arrived_)
            loop_.exec();
        qApp->removeNativeEventFilter(this);
        return arrived_;
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *client = static_cast<const xcb_client_message_event_t *>(message);
        if (client->type != type_ || client->window != window_)
            return false;
        arrived_ = true;
        loop_.quit();
        return true;
    }

private:
    xcb_atom_t markType() const
    {
        static const char name[] = "_TALVINO_INPUT_MARK";
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection_, 0, sizeof name - 1, name);
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
                xcb_intern_atom_reply(connection_, cookie, nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    xcb_connection_t *connection_;
    xcb_window_t window_;
    xcb_atom_t type_ = XCB_ATOM_NONE;
    bool arrived_ = false;
    QEventLoop loop_;
};
#endif

} // namespace

ExportGuard::ExportGuard(QProgressBar *progress)
    : progress_(progress)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
}

ExportGuard::~ExportGuard()
{
    progress_->setValue(0);
    QGuiApplication::restoreOverrideCursor();
    // Also while an error unwinds: a click or Alt+L during the export starts
    // nothing afterwards.
    dropQueuedInput();
    qApp->removeEventFilter(this);
}

// No event loop ran while the list was made: the input of that time still
// waits in the window system's queue. It is handed to this filter now, which
// drops it; what is not input (painting, the window's own work) is done.
void ExportGuard::dropQueuedInput()
{
#ifdef TALVINO_XCB
    // Other platforms (offscreen among them) may offer an X display too,
    // without the window on it.
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection() && QGuiApplication::platformName() == QLatin1String("xcb")) {
        InputMark mark(x11->connection(), xcb_window_t(progress_->window()->winId()));
        if (mark.roundTrip()) {
            // What Qt took from the X server up to the mark reaches the
            // program's objects here.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            return;
        }
    }
#endif
    // Without a mark: what the window system has queued now, and once more
    // in the event loop after the handler has returned.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    new QueuedInputDropper;
}

bool ExportGuard::eventFilter(QObject *, QEvent *event)
{
    // A window manager's request to close (its close button, Alt+F4 where
    // it takes that key) is the user's input too.
    return isUserInput(event->type()) || (event->type() == QEvent::Close && event->spontaneous());
}

} // namespace talvino
