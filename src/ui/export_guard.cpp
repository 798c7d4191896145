#include "ui/export_guard.h"

#include <QApplication>
#include <QEvent>
#include <QProgressBar>

namespace talvino {

namespace {
bool IsUserInput(QEvent::Type type)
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
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}
} // namespace

TExportGuard::TExportGuard(QProgressBar *progress)
    : progress_(progress)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
}

TExportGuard::~TExportGuard()
{
    // Input queued while the list was made is dropped, so that a click or
    // Alt+L meanwhile cannot start a second export afterwards.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(this);
    progress_->setValue(0);
    QGuiApplication::restoreOverrideCursor();
}

bool TExportGuard::eventFilter(QObject *, QEvent *event)
{
    return IsUserInput(event->type());
}

} // namespace talvino
