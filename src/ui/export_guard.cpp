#include "ui/export_guard.h"

#include <QApplication>
#include <QEvent>
#include <QProgressBar>
#include <QTimer>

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

// Drops user input until the event loop has handled everything that was
// queued while the list was made, then removes itself.
class QueuedInputDropper : public QObject {
public:
    QueuedInputDropper()
    {
        qApp->installEventFilter(this);
        // A zero timer fires once the window system's queue is empty.
        QTimer::singleShot(0, this, [this]() {
            qApp->removeEventFilter(this);
            deleteLater();
        });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override { return isUserInput(event->type()); }
};

} // namespace

ExportGuard::ExportGuard(QProgressBar *progress)
    : progress_(progress)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
}

ExportGuard::~ExportGuard()
{
    // No event loop runs here, also not while an error unwinds: input that
    // came meanwhile is dropped by the normal loop after the handler has
    // returned, so a click or Alt+L during the export starts nothing.
    new QueuedInputDropper;
    qApp->removeEventFilter(this);
    progress_->setValue(0);
    QGuiApplication::restoreOverrideCursor();
}

bool ExportGuard::eventFilter(QObject *, QEvent *event)
{
    return isUserInput(event->type());
}

} // namespace talvino
